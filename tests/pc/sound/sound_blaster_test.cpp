/*
 * Drives the Sound Blaster model only through its I/O ports, as a DOS program would, and checks
 * the results against the card's state, the DMA controller, the PIC and the machine clock. The
 * option tests cover the card-name and resource parsers and the BLASTER text built from a
 * configuration. CardTest wraps the DSP and mixer ports at base 220h and programs 8237 channel 1
 * to write into a buffer at 30000h. Each recording test follows the same order: reset, DMA setup,
 * a rate command, a transfer command, then run_for to advance machine time until blocks end.
 * ToneSource and CountingSource feed the analogue inputs, and TapLog records what the card hands
 * to the sample tap.
 */
#include "pc/sound/sound_blaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/machine/clock.h"
#include "pc/machine/interrupt_table.h"
#include "pc/dos/physical_memory.h"
#include "pc/machine/pic.h"
#include "pc/machine/services.h"
#include "support/sound_blaster_fixture.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;

// The config starts as sb16. Each accepted name overwrites config.model in turn, so after the loop
// the model is none.
TEST(SoundBlasterOptions, CardModelNames) {
    pc::SoundBlasterConfig config;
    EXPECT_EQ(config.model, Model::sb16);
    const struct {
        const char* text;
        Model model;
    } kCases[] = {{"sb16", Model::sb16},
                  {"sbpro", Model::sbpro},
                  {"sb2", Model::sb2},
                  {"sb1", Model::sb1},
                  {"none", Model::none}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(pc::parse_card_model(c.text, config)) << c.text;
        EXPECT_EQ(config.model, c.model) << c.text;
    }
    // A rejected name returns false and leaves the model from the last accepted case, none, in
    // place.
    EXPECT_FALSE(pc::parse_card_model("SB16x", config));
    EXPECT_EQ(config.model, Model::none);
}

TEST(SoundBlasterOptions, Resources) {
    pc::SoundBlasterConfig config;
    // Tokens are a letter and a value joined by commas. The lowercase i7 is taken like I7, and the
    // A value is read as hex, so 240 becomes 0x240.
    ASSERT_TRUE(pc::parse_sb_resources("A240,i7,D3,H6", config));
    EXPECT_EQ(config.port, 0x240);
    EXPECT_EQ(config.irq, 7);
    EXPECT_EQ(config.dma8, 3);
    EXPECT_EQ(config.dma16, 6);
    // A string naming one field changes only that field; port, DMA 8 and DMA 16 keep the values
    // parsed above.
    ASSERT_TRUE(pc::parse_sb_resources("I10", config));
    EXPECT_EQ(config.irq, 10);
    EXPECT_EQ(config.port, 0x240);  // the rest kept
    // A bad token leaves the configuration as it was.
    for (const char* bad : {"", "A220,", "X5", "I", "I16", "D4", "H4", "Azz", "A220 I5"}) {
        // Each string fails: empty input, a trailing comma, an unknown letter, a letter with no
        // value, IRQ 16, DMA 4 on either channel, a non-hex port, and a space used as separator.
        // Every failure leaves irq at 10.
        EXPECT_FALSE(pc::parse_sb_resources(bad, config)) << bad;
        EXPECT_EQ(config.irq, 10) << bad;
    }
}

TEST(SoundBlasterOptions, BlasterText) {
    pc::SoundBlasterConfig config;
    // The defaults give port 220h, IRQ 5, DMA 1 and 5 and type T6. After switching the model to
    // sbpro, the H field is dropped and the type becomes T4.
    EXPECT_EQ(pc::blaster_text(config), "A220 I5 D1 H5 T6");
    ASSERT_TRUE(pc::parse_sb_resources("A240,I7,D3", config));
    config.model = Model::sbpro;
    EXPECT_EQ(pc::blaster_text(config), "A240 I7 D3 T4");
}

// Port map at base 220h: 226h resets the DSP, 22Ah is read data, 22Ch takes commands and reports
// busy on read, 22Eh reports read-buffer status, and 224h and 225h are the mixer index and data.
class CardTest : public SoundBlasterTest {
  protected:
    // Each byte goes straight to the command port with no wait on the busy bit.
    void dsp(std::initializer_list<int> bytes) {
        for (int b : bytes)
            outp(0x22C, static_cast<std::uint8_t>(b));
    }
    // Writing 1 then 0 to the reset port completes a DSP reset, after which the card queues 0xAA
    // for reading.
    void reset_dsp() {
        outp(0x226, 1);
        outp(0x226, 0);
    }
    // Reads data while bit 7 of the read-status port says a byte is waiting, so the result is
    // empty when nothing is queued.
    std::vector<int> read_all() {
        std::vector<int> out;
        while (inp(0x22E) & 0x80)
            out.push_back(inp(0x22A));
        return out;
    }
    // The mixer register is selected through the index port before its value is written to the
    // data port.
    void mixer(int reg, int value) {
        outp(0x224, static_cast<std::uint8_t>(reg));
        outp(0x225, static_cast<std::uint8_t>(value));
    }
    // 8-bit channel 1 over `length` bytes at 0x30000, auto-initialised.
    void program_dma(std::uint16_t length) {
        // Mask register value 5 (mask bit plus channel 1) holds the channel off while it is
        // programmed; the write at the end unmasks it.
        outp(0x0A, 5);
        // Clearing the byte flip-flop makes the following address and count writes go low byte
        // first.
        outp(0x0C, 0);
        // Mode 55h selects channel 1, a write to memory, auto-initialisation and single transfers.
        outp(0x0B, 0x55);
        // Address 0000h with page 3 below gives the buffer at 30000h.
        outp(0x02, 0);
        outp(0x02, 0);
        outp(0x83, 3);
        // The count register holds length minus one: for 200 it gets C7h, then 00h.
        outp(0x03, static_cast<std::uint8_t>((length - 1) & 0xFF));
        outp(0x03, static_cast<std::uint8_t>((length - 1) >> 8));
        outp(0x0A, 1);
    }
    std::uint8_t* buffer() { return machine().memory().at(0x30000); }
    // Returns the spread between the smallest and largest byte; a step of 2 looks at one channel
    // of interleaved stereo. With n of 0 it returns -255.
    int peak_to_peak(const std::uint8_t* bytes, int n, int step = 1) {
        int lo = 255, hi = 0;
        for (int i = 0; i < n; i += step) {
            lo = std::min<int>(lo, bytes[i]);
            hi = std::max<int>(hi, bytes[i]);
        }
        return hi - lo;
    }
};

TEST_F(CardTest, ResetAnswersAAAndEachModelReportsItsVersion) {
    const struct {
        Model model;
        int major, minor;
    } kCases[] = {
        {Model::sb1, 1, 5}, {Model::sb2, 2, 1}, {Model::sbpro, 3, 2}, {Model::sb16, 4, 5}};
    for (const auto& c : kCases) {
        // Each model gets a fresh machine, so the previous card's queued bytes or state cannot
        // carry over.
        rebuild(pc::MachineConfig{});
        attach(c.model);
        EXPECT_EQ(inp(0x22E) & 0x80, 0);  // nothing to read before a reset
        reset_dsp();
        EXPECT_EQ(read_all(), std::vector<int>{0xAA});
        // Command E1h answers two bytes, the major version and then the minor.
        dsp({0xE1});
        EXPECT_EQ(read_all(), (std::vector<int>{c.major, c.minor}));
        EXPECT_EQ(inp(0x22C) & 0x80, 0x80);  // busy just after a byte
        EXPECT_EQ(inp(0x22C) & 0x80, 0);
    }
}

TEST_F(CardTest, NoCardLeavesThePortsFloating) {
    attach(Model::none);
    // With model none no card is created, so the read-data port is unclaimed and returns 0xFF.
    EXPECT_EQ(parts_.card, nullptr);
    reset_dsp();
    EXPECT_EQ(inp(0x22A), 0xFF);
}

TEST_F(CardTest, CommandsTheVersionDoesNotKnowAreIgnored) {
    attach(Model::sbpro);
    reset_dsp();
    read_all();
    dsp({0x42, 0xE1});  // 0x42 is an SB16 command: it must not swallow 0xE1
    EXPECT_EQ(read_all(), (std::vector<int>{3, 2}));
    rebuild(pc::MachineConfig{});
    attach(Model::sb16);
    reset_dsp();
    read_all();
    dsp({0x42, 0xE1, 0xE1});  // here 0x42 takes two rate bytes
    // The SB16 consumes both E1h bytes as rate arguments, so nothing is answered.
    EXPECT_TRUE(read_all().empty());
    dsp({0xA8, 0xE1});  // SB Pro stereo switch: unknown to the SB16
    EXPECT_EQ(read_all(), (std::vector<int>{4, 5}));
}

TEST_F(CardTest, SpeakerCommands) {
    attach(Model::sb2);
    reset_dsp();
    dsp({0xD1});
    EXPECT_TRUE(card().speaker_on());
    dsp({0xD3});
    EXPECT_FALSE(card().speaker_on());
}

TEST_F(CardTest, SingleCycleInputFillsOneBlockRaisesTheIrqAndStops) {
    ToneSource tone(1000.0);
    machine().analogue_inputs().mic = &tone;
    attach(Model::sb1);
    reset_dsp();
    program_dma(200);
    // Time constant 156 is 256 - 1000000/10000. The next line sends the length minus one, low byte
    // first: 99,0 means 100 bytes. At 10 kHz that block takes 10 ms, so 9 ms is too early and 11
    // ms is past the end.
    dsp({0x40, 156});    // 10000 bytes per second
    dsp({0x24, 99, 0});  // 100 bytes
    EXPECT_TRUE(card().input_running());
    EXPECT_DOUBLE_EQ(card().unit_rate(), 10000.0);
    run_for(9 * pc::kMillisecond);
    // Bit 5 of the master PIC's request register is IRQ 5.
    EXPECT_EQ(machine().pic().requests(0) & (1 << 5), 0);
    run_for(2 * pc::kMillisecond);
    EXPECT_FALSE(card().input_running());
    EXPECT_NE(machine().pic().requests(0) & (1 << 5), 0);  // IRQ 5 requested (masked)
    EXPECT_GT(peak_to_peak(buffer(), 100), 150);
    EXPECT_EQ(buffer()[100], 0);  // only one block was taken
    // The microphone source was read for exactly the 100 frames of the block.
    EXPECT_EQ(tone.frames_read, 100u);

    // Re-armed late: the frames of the gap are lost, not recorded later.
    const pc::Nanoseconds block_end = machine().clock().now() - pc::kMillisecond;
    run_for(20 * pc::kMillisecond);
    dsp({0x24, 99, 0});
    // The time since the block end is about 21 ms, or about 210 frames at 10 kHz. The source is
    // expected to have advanced over those frames as well as over both blocks, within 2 frames.
    const double gap_frames =
        static_cast<double>(machine().clock().now() - block_end) * 10000.0 / pc::kSecond;
    run_for(11 * pc::kMillisecond);
    EXPECT_NEAR(static_cast<double>(tone.frames_read), 100.0 + gap_frames + 100.0, 2.0);
    EXPECT_GT(peak_to_peak(buffer() + 100, 100), 150);
}

TEST_F(CardTest, AutoInitialisedStereoInputOnTheSb16KeepsRunning) {
    ToneSource tone(500.0, 0.9f, 0.0f);  // left only
    machine().analogue_inputs().line = &tone;
    attach(Model::sb16);
    reset_dsp();
    mixer(0x3D, 0x10);  // line left -> left ADC
    mixer(0x3E, 0x08);  // line right -> right ADC
    mixer(0x38, 0xF8);  // line left at full level
    program_dma(800);
    // Command 42h takes the rate high byte first: 0x5622 is 22050.
    dsp({0x42, 0x56, 0x22});        // 22050 frames per second
    // Mode 20h selects stereo, and the length 0x018F is 399, so a block is 400 bytes.
    dsp({0xCE, 0x20, 0x8F, 0x01});  // stereo, 400 bytes a block
    // unit_rate counts bytes, two per stereo frame: 2 × 22050 = 44100.
    EXPECT_DOUBLE_EQ(card().unit_rate(), 44100.0);
    int irqs = 0;
    // The handler lambda captures nothing, so it reaches the count through a static pointer.
    static int* counter;
    counter = &irqs;
    // Vector 0Dh is IRQ 5 on the master PIC. Reading 22Eh acknowledges the DSP's 8-bit interrupt,
    // and writing 20h to port 20h ends it at the PIC; without both, no further block would
    // interrupt.
    setvect(0x0D, [](pc::Registers&) {
        ++*counter;
        inp(0x22E);
        outp(0x20, 0x20);
    });
    // Clears bit 5 of the master mask so IRQ 5 reaches the handler.
    outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~(1 << 5)));
    // A 400-byte block at 44100 bytes per second lasts 9.07 ms. In 40 ms, 1764 bytes arrive: four
    // whole blocks and 164 bytes into the fifth.
    run_for(40 * pc::kMillisecond);  // 1764 bytes: four blocks
    EXPECT_EQ(irqs, 4);
    EXPECT_TRUE(card().input_running());
    // Even bytes are the left channel and odd bytes the right.
    EXPECT_GT(peak_to_peak(buffer(), 800, 2), 200);    // left
    EXPECT_LE(peak_to_peak(buffer() + 1, 800, 2), 1);  // right silent
    // Silence in unsigned 8-bit samples sits at 128.
    EXPECT_NEAR(buffer()[1], 128, 1);
    // D0h pauses the 8-bit transfer, so 20 ms pass with no new block.
    dsp({0xD0});
    run_for(20 * pc::kMillisecond);
    EXPECT_EQ(irqs, 4);
    // D4h continues the transfer. The remaining 236 bytes of the fifth block take 5.35 ms, so 10
    // ms finishes it.
    dsp({0xD4});
    run_for(10 * pc::kMillisecond);
    EXPECT_EQ(irqs, 5);
}

TEST_F(CardTest, WithoutItsDmaAcknowledgeTheDspWaits) {
    attach(Model::sb16);
    reset_dsp();
    program_dma(800);
    // Masking channel 1 after programming it leaves the DSP with no DMA acknowledge.
    outp(0x0A, 5);                  // channel 1 masked: no acknowledge
    dsp({0x42, 0x56, 0x22});        // 22050 frames per second
    dsp({0xCE, 0x20, 0x8F, 0x01});  // stereo, 400 bytes a block: 9.07 ms
    run_for(50 * pc::kMillisecond);
    EXPECT_EQ(machine().pic().requests(0) & (1 << 5), 0) << "a block ended without DMA";
    // 799 is still the programmed length minus one, so not one byte moved.
    EXPECT_EQ(dma().channel(1).count, 799);
    // Unmasked, the block runs from where the DSP stopped.
    outp(0x0A, 1);
    // A whole 9.07 ms block is needed after unmasking, so 8 ms is short of it and 10 ms covers it.
    run_for(8 * pc::kMillisecond);
    EXPECT_EQ(machine().pic().requests(0) & (1 << 5), 0);
    run_for(2 * pc::kMillisecond);
    EXPECT_NE(machine().pic().requests(0) & (1 << 5), 0);
    // 799 - 400 = 399 once the first block is in; above 300 means fewer than 100 bytes of the next
    // block have moved.
    EXPECT_LE(dma().channel(1).count, 399);  // the first block is in, the next one going
    EXPECT_GT(dma().channel(1).count, 300);
}

TEST_F(CardTest, OldestModelsRecordOnlyTheMicrophone) {
    for (const Model model : {Model::sb1, Model::sb2}) {
        SCOPED_TRACE(static_cast<int>(model));
        rebuild(pc::MachineConfig{});
        ToneSource tone(1000.0);
        attach(model);
        auto record = [&](bool line, bool mic) {
            machine().analogue_inputs().line = line ? &tone : nullptr;
            machine().analogue_inputs().mic = mic ? &tone : nullptr;
            reset_dsp();
            program_dma(200);
            // 200 bytes at 10 kHz take 20 ms, and 21 ms is run to finish the block.
            dsp({0x40, 156, 0x24, 199, 0});
            run_for(21 * pc::kMillisecond);
            return peak_to_peak(buffer(), 200);
        };
        // On these models a tone on the line input records flat, while the same tone on the
        // microphone is heard.
        EXPECT_EQ(record(true, false), 0);
        EXPECT_GT(record(false, true), 150);
    }
}

// Records every run handed to the tap.
class TapLog : public pc::SampleTap {
  public:
    // first_left is the left sample of the run's first frame.
    struct Run {
        pc::Nanoseconds start;
        std::size_t frames;
        std::uint32_t rate;
        float first_left;
    };
    void sampled(pc::Nanoseconds start, const float* stereo, std::size_t frames,
                 std::uint32_t rate) override {
        // The samples are interleaved left and right, so stereo[0] is the first left value.
        runs.push_back({start, frames, rate, stereo[0]});
    }
    std::vector<Run> runs;
};

TEST_F(CardTest, TheTapHearsWhatTheCardSamplesOnMachineTime) {
    ToneSource tone(500.0, 0.9f, 0.0f);
    TapLog tap;
    machine().analogue_inputs().line = &tone;
    machine().analogue_inputs().tap = &tap;
    attach(Model::sb16);
    reset_dsp();
    program_dma(800);
    // Running 5 ms first keeps the start time of the first run away from time zero.
    run_for(5 * pc::kMillisecond);
    dsp({0x42, 0x56, 0x22});  // 22050 frames per second
    // before and after bracket the command that starts input, so the first run's start must fall
    // between them.
    const pc::Nanoseconds before = machine().clock().now();
    dsp({0xCE, 0x20, 0x8F, 0x01});  // stereo, 400 bytes a block
    const pc::Nanoseconds after = machine().clock().now();
    run_for(40 * pc::kMillisecond);
    dsp({0xD0});  // pause for 20 ms
    run_for(20 * pc::kMillisecond);
    const pc::Nanoseconds resumed = machine().clock().now();
    dsp({0xD4});
    run_for(10 * pc::kMillisecond);
    ASSERT_GE(tap.runs.size(), 3u);
    // The first run starts when the command that started the input completed.
    EXPECT_GE(tap.runs[0].start, before);
    EXPECT_LE(tap.runs[0].start, after);
    std::size_t frames = 0;
    bool jumped = false;
    for (std::size_t i = 0; i < tap.runs.size(); ++i) {
        EXPECT_EQ(tap.runs[i].rate, 22050u);
        frames += tap.runs[i].frames;
        if (i == 0) {
            continue;
        }
        // Each run follows the last on the card's clock, except across the pause.
        const pc::Nanoseconds expected =
            tap.runs[i - 1].start + tap.runs[i - 1].frames * pc::kSecond / 22050;
        // Only the first run at or after the resume may jump. The pause lasted 20 ms, so that run
        // must start more than 15 ms later than contiguous timing would give.
        if (tap.runs[i].start >= resumed && !jumped) {
            jumped = true;
            EXPECT_GT(tap.runs[i].start, expected + 15 * pc::kMillisecond);
        } else {
            EXPECT_NEAR(static_cast<double>(tap.runs[i].start), static_cast<double>(expected),
                        1000.0)
                << i;
        }
    }
    EXPECT_TRUE(jumped);
    // What the card handed over is what it read from the line: 50 ms at 22050 Hz, give
    // or take the frames staged ahead.
    EXPECT_GE(frames, 1102u);
    // Every frame read from the line source reached the tap, none more.
    EXPECT_EQ(frames, tone.frames_read);
}

TEST_F(CardTest, SbProRoutingAndLevelsShapeWhatIsRecorded) {
    ToneSource line_tone(1000.0), mic_tone(1000.0);
    machine().analogue_inputs().line = &line_tone;
    machine().analogue_inputs().mic = &mic_tone;
    attach(Model::sbpro);
    auto record = [&](int select, int line_level, int mic_level) {
        // Register 0Ch selects the input: 0x26 gives line, 0x20 microphone and 0x22 CD, as the
        // cases below show. 2Eh sets the line level and 0Ah the microphone level.
        mixer(0x0C, select);
        mixer(0x2E, line_level);
        mixer(0x0A, mic_level);
        reset_dsp();
        program_dma(200);
        dsp({0x40, 156, 0x24, 199, 0});
        run_for(21 * pc::kMillisecond);
        return peak_to_peak(buffer(), 200);
    };
    const int line_full = record(0x26, 0xFF, 0);
    EXPECT_GT(line_full, 150);
    const int line_low = record(0x26, 0x33, 0);
    // Level 0x33 has 3 of 15 in each nibble, a fifth of full, so the spread is expected near
    // line_full / 5 within 8.
    EXPECT_NEAR(line_low, line_full / 5, 8);
    EXPECT_EQ(record(0x26, 0x00, 7), 0);    // line selected at level 0
    EXPECT_GT(record(0x20, 0xFF, 7), 150);  // mic selected
    EXPECT_EQ(record(0x22, 0xFF, 7), 0);    // CD: silent
}

// Counts what the card takes from an input: heard frames read, muted frames skipped.
class CountingSource : public pc::AnalogueSource {
  public:
    void read(float* out, std::size_t frames, std::uint32_t) override {
        // Writes 2 * frames floats: both channels of each frame set to 0.5.
        std::fill(out, out + 2 * frames, 0.5f);
        read_frames += frames;
    }
    // Skipping only counts frames and writes nothing.
    void skip(float*, std::size_t frames, std::uint32_t) override { skipped_frames += frames; }
    std::size_t read_frames = 0, skipped_frames = 0;
};

// A muted input is skipped (a live device need not be opened for it), but by as many
// frames as the heard one is read: both keep the card's time.
TEST_F(CardTest, MutedInputsAreSkippedInStep) {
    CountingSource line, mic;
    machine().analogue_inputs().line = &line;
    machine().analogue_inputs().mic = &mic;
    attach(Model::sbpro);
    mixer(0x0C, 0x26);  // line selected
    mixer(0x2E, 0xFF);
    reset_dsp();
    program_dma(200);
    dsp({0x40, 156, 0x24, 199, 0});
    run_for(21 * pc::kMillisecond);
    EXPECT_GT(line.read_frames, 0u);
    EXPECT_EQ(line.skipped_frames, 0u);
    EXPECT_EQ(mic.read_frames, 0u);
    // The unselected microphone was skipped by as many frames as the line was read.
    EXPECT_EQ(mic.skipped_frames, line.read_frames);
}

TEST_F(CardTest, CdInputIsRecordedWhenSelected) {
    // The line tone has zero amplitude, so selecting the line records flat bytes.
    ToneSource cd_tone(1000.0), line_tone(1000.0, 0.0f, 0.0f);
    machine().analogue_inputs().cd = &cd_tone;
    machine().analogue_inputs().line = &line_tone;
    attach(Model::sbpro);
    auto record = [&](int select, int cd_level) {
        mixer(0x0C, select);
        mixer(0x28, cd_level);
        reset_dsp();
        program_dma(200);
        dsp({0x40, 156, 0x24, 199, 0});
        run_for(21 * pc::kMillisecond);
        return peak_to_peak(buffer(), 200);
    };
    const int full = record(0x22, 0xFF);
    EXPECT_GT(full, 150);
    // CD level 0x33 is a fifth of full, so the spread drops to about full / 5.
    EXPECT_NEAR(record(0x22, 0x33), full / 5, 8);
    EXPECT_EQ(record(0x26, 0xFF), 0);  // line selected: the CD is not recorded
    // Both sources were consumed over the runs, whichever of them was selected.
    EXPECT_GT(line_tone.frames_read, 0u);
    EXPECT_GT(cd_tone.frames_read, 0u);
}

TEST_F(CardTest, CdSpeakerGainsFollowTheMasterAndCdLevels) {
    float left = 0, right = 0;
    attach(Model::sbpro);
    card().cd_speaker_gains(left, right);
    // After a reset both the master and the CD level are 9 of 15, and 9/15 × 9/15 = 0.36.
    EXPECT_FLOAT_EQ(left, 0.36f);  // both at 9 of 15 after a reset
    mixer(0x28, 0xFF);
    // Master F3h is 15 left and 3 right. With the CD at 15 on both sides, the gains become 15/15 =
    // 1.0 and 3/15 = 0.2.
    mixer(0x22, 0xF3);
    card().cd_speaker_gains(left, right);
    EXPECT_FLOAT_EQ(left, 1.0f);
    EXPECT_FLOAT_EQ(right, 0.2f);
    // Attaching the card makes it the machine's speaker mixer.
    EXPECT_EQ(machine().analogue_inputs().speaker_mixer, &card());

    rebuild(pc::MachineConfig{});
    attach(Model::sb16);
    // On the SB16, F8h puts 31 in the top five bits, full level for the CD and master registers.
    mixer(0x36, 0xF8);
    mixer(0x37, 0xF8);
    mixer(0x30, 0xF8);
    mixer(0x31, 0xF8);
    card().cd_speaker_gains(left, right);
    EXPECT_FLOAT_EQ(left, 1.0f);
    mixer(0x30, 0x78);  // master down to 15 of 31
    mixer(0x3C, 0x04);  // the CD's right channel switched off the output
    card().cd_speaker_gains(left, right);
    // 15/31 of master times 31/31 of CD gives 15/31 on the left.
    EXPECT_FLOAT_EQ(left, 15.0f / 31.0f);
    EXPECT_FLOAT_EQ(right, 0.0f);

    rebuild(pc::MachineConfig{});
    attach(Model::sb2);
    card().cd_speaker_gains(left, right);
    // The SB 2.0 applies no mixer levels, so both gains are 1.
    EXPECT_FLOAT_EQ(left, 1.0f);
    EXPECT_FLOAT_EQ(right, 1.0f);
}

TEST_F(CardTest, Sb16MixerResetAndSbProViews) {
    attach(Model::sb16);
    // Writing register 00h resets the mixer; 3Dh then reads its reset value 15h.
    mixer(0x00, 0);
    outp(0x224, 0x3D);
    EXPECT_EQ(inp(0x225), 0x15);
    // The SB Pro master register 22h writes through to the SB16 master pair: the left nibble 9
    // lands as 90h in 30h, and the right nibble F as F0h in 31h.
    mixer(0x22, 0x9F);
    outp(0x224, 0x30);
    EXPECT_EQ(inp(0x225) & 0xF0, 0x90);
    outp(0x224, 0x31);
    EXPECT_EQ(inp(0x225) & 0xF0, 0xF0);
    outp(0x224, 0x80);
    EXPECT_EQ(inp(0x225), 0x02);  // IRQ 5
}

TEST_F(CardTest, IrqTwoArrivesAsNine) {
    pc::SoundBlasterConfig config;
    config.irq = 2;
    attach(Model::sbpro, config);
    EXPECT_EQ(card().irq_line(), 9);
    reset_dsp();
    // F2h makes the DSP raise its interrupt, which shows as bit 1 of the slave PIC's requests (IRQ
    // 9 = 8 + 1).
    dsp({0xF2});
    EXPECT_NE(machine().pic().requests(1) & 0x02, 0);
}

}  // namespace
