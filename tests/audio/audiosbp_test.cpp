#include "audio/audiosbp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio.h"
#include "config/settings.h"
#include "pc/dos/dos.h"
#include "pc/machine/clock.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/pic.h"
#include "pc/machine/services.h"
#include "support/sound_blaster_fixture.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;
using Bytes = std::vector<std::uint8_t>;

class AudioSbpTest : public SoundBlasterTest {
  protected:
    // Attaches a card and runs the probe; the DSP log starts empty afterwards.
    void init(Model model) {
        attach(model);
        ASSERT_EQ(sbpro_init(), 0);
        card().set_command_log(true);
        card().clear_command_log();
    }
    Bytes take_log() {
        Bytes log = card().command_log();
        card().clear_command_log();
        return log;
    }
    int block_peak_to_peak(int channel) {
        int lo = 255, hi = 0;
        for (int k = 0; k < kBlockFrames; ++k) {
            lo = std::min<int>(lo, sample_block[2 * k + channel]);
            hi = std::max<int>(hi, sample_block[2 * k + channel]);
        }
        return hi - lo;
    }
};

TEST_F(AudioSbpTest, StartSequencesForEachDspVersion) {
    // Best input mode of each card, then start and the first (non-waiting) fetch that
    // starts the recording. 719 = 0x2CF is the block length less one.
    const struct {
        Model model;
        std::uint16_t rate;
        int stereo;
        Bytes dsp;
    } kCases[] = {
        {Model::sb1, 11111, 0, {0xD0, 0x40, 166, 0x24, 0xCF, 0x02}},
        {Model::sb2, 15151, 0, {0xD0, 0x40, 190, 0x48, 0xCF, 0x02, 0x99}},
        {Model::sbpro, 22727, 1, {0xD0, 0x40, 234, 0xA8, 0x48, 0xCF, 0x02, 0x99}},
        {Model::sb16, 45454, 1, {0xD0, 0x40, 234, 0x40, 234, 0xCE, 0x20, 0xCF, 0x02}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rate);
        rebuild(pc::MachineConfig{});
        reset_audiosbp();
        init(c.model);
        EXPECT_EQ(settings.sample_rate, c.rate);
        EXPECT_EQ(settings.stereo, c.stereo);
        audio_driver.start();
        EXPECT_EQ(audio_driver.fetch(0), 0);
        EXPECT_EQ(take_log(), c.dsp);
        EXPECT_TRUE(card().input_running());
        EXPECT_EQ(sbp.actual_rate, c.rate);
        // The DMA channel covers the ring, auto-initialised, device to memory.
        const auto& ch = dma().channel(1);
        EXPECT_EQ(ch.mode, 0x55);
        EXPECT_FALSE(ch.masked);
        EXPECT_EQ(ch.base_count, 2 * DMA_BLOCK_LEN - 1);
        EXPECT_EQ((std::uint32_t{ch.page} << 16) | ch.base_address, sbp.ring_linear);
    }
}

TEST_F(AudioSbpTest, RateCommands) {
    const struct {
        Model model;
        std::uint16_t request;
        int stereo;
        std::uint16_t actual;
        Bytes dsp;
    } kCases[] = {
        {Model::sb16, 44100, 0, 44100, {0xD0, 0x42, 0xAC, 0x44}},
        {Model::sb16, 44699, 0, 44100, {0xD0, 0x42, 0xAC, 0x44}},
        {Model::sb16, 22000, 0, 22050, {0xD0, 0x42, 0x56, 0x22}},
        {Model::sb16, 11079, 0, 11025, {0xD0, 0x42, 0x2B, 0x11}},
        {Model::sb16, 44700, 0, 45454, {0xD0, 0x40, 234}},  // outside the windows
        {Model::sb16, 22120, 0, 22222, {0xD0, 0x40, 211}},
        {Model::sbpro, 22727, 1, 22727, {0xD0, 0x40, 234}},
        {Model::sbpro, 21727, 1, 21739, {0xD0, 0x40, 233}},  // nearer of the two candidates
        {Model::sb2, 11111, 0, 11111, {0xD0, 0x40, 166}},
        {Model::sb2, 15152, 0, 0, {}},                   // above the card's input rate
        {Model::sb1, 9000, 0, 9090, {0xD0, 0x40, 146}},  // tc + 1 unless exact
        {Model::sb1, 10000, 0, 10000, {0xD0, 0x40, 156}},
        {Model::sb16, 3999, 0, 0, {0xD0}},
        {Model::sb2, 8000, 1, 0, {0xD0}},  // no stereo input before version 3
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.request);
        rebuild(pc::MachineConfig{});
        reset_audiosbp();
        init(c.model);
        dsp_reset();  // speaker off, as start leaves it
        take_log();
        EXPECT_EQ(dsp_set_record(c.request, c.stereo, 8, 0), c.actual);
        EXPECT_EQ(take_log(), c.dsp);
    }
}

TEST_F(AudioSbpTest, SignedOrSixteenBitNeedVersionFour) {
    init(Model::sbpro);
    EXPECT_EQ(dsp_set_record(22050, 0, 8, 1), 0);
    EXPECT_EQ(dsp_set_record(22050, 0, 16, 0), 0);
    EXPECT_EQ(dsp_set_record(22050, 0, 12, 0), 0);
}

TEST_F(AudioSbpTest, StereoToggleOnVersionTwoStaysMono) {
    init(Model::sb2);
    audio_driver.start();
    settings.stereo = 1;
    audio_driver.fetch(0);
    EXPECT_EQ(settings.stereo, 0);
    EXPECT_EQ(sbp.stereo, 0);
}

TEST_F(AudioSbpTest, SbProRateStepsStayInsideTheCardsRange) {
    init(Model::sbpro);
    audio_driver.start();
    EXPECT_EQ(settings.sample_rate, 22727);
    settings.sample_rate = 23727;  // plus key
    audio_driver.fetch(0);
    EXPECT_EQ(settings.sample_rate, 22727);
    std::uint16_t expected = 22727;
    while (expected > 4000) {
        settings.sample_rate = static_cast<std::uint16_t>(settings.sample_rate - 1000);
        expected = std::max<std::uint16_t>(4000, static_cast<std::uint16_t>(expected - 1000));
        audio_driver.fetch(0);
        ASSERT_EQ(settings.sample_rate, expected);
        EXPECT_NE(sbp.actual_rate, 0);
    }
    EXPECT_EQ(settings.sample_rate, 4000);
}

TEST_F(AudioSbpTest, BlasterOverridesTheSettingsAndIsShownOnRowSeventeen) {
    pc::SoundBlasterConfig config;
    config.irq = 7;
    attach(Model::sbpro, config);
    settings.audio_irq = 5;
    machine().dos().setenv("BLASTER", "A220 I7 D1 H5 T6");
    const pc::InterruptHandler before = getvect(0x0F);
    ASSERT_EQ(sbpro_init(), 0);
    EXPECT_EQ(sbp.irq, 7);
    EXPECT_EQ(sbp.port, 0x220);
    EXPECT_EQ(sbp.dma16, 5);
    EXPECT_NE(getvect(0x0F), before);
    EXPECT_EQ(machine().pic().mask(0) & 0x80, 0);
    const std::string row = text_row(17);
    EXPECT_EQ(row.substr(23, 3), "220");
    EXPECT_EQ(row.substr(33, 1), "1");
    EXPECT_EQ(row.substr(42, 1), "7");
}

TEST_F(AudioSbpTest, SettingsApplyWithoutBlaster) {
    pc::SoundBlasterConfig config;
    config.port = 0x240;
    config.dma8 = 3;
    attach(Model::sb16, config);
    machine().dos().unsetenv("BLASTER");
    settings.audio_port = 0x240;
    settings.audio_dma = 3;
    ASSERT_EQ(sbpro_init(), 0);
    EXPECT_EQ(sbp.port, 0x240);
    EXPECT_EQ(sbp.dma8, 3);
    EXPECT_EQ(sbp.irq, 5);
}

TEST_F(AudioSbpTest, HighPortIsShownAsSixteenBitsBesideTheDmaColumn) {
    attach(Model::sbpro, pc::SoundBlasterConfig{});
    machine().dos().unsetenv("BLASTER");
    settings.audio_port = static_cast<std::int16_t>(0xFFFF);
    sbpro_init();  // no card answers there; the panel row is written first
    const std::string row = text_row(17);
    EXPECT_EQ(row.substr(23, 5), "ffff ");
    EXPECT_EQ(row.substr(33, 1), "1");
}

TEST_F(AudioSbpTest, IrqTwoUsesVectorSeventyOneAndUnmasksTheCascade) {
    pc::SoundBlasterConfig config;
    config.irq = 2;
    attach(Model::sbpro, config);
    machine().dos().setenv("BLASTER", "A220 I2 D1");
    const pc::InterruptHandler before = getvect(0x71);
    ASSERT_EQ(sbpro_init(), 0);
    EXPECT_EQ(sbp.irq, 9);
    EXPECT_EQ(sbp.vector_number, 0x71);
    EXPECT_NE(getvect(0x71), before);
    EXPECT_EQ(machine().pic().mask(0) & 0x04, 0);  // IRQ 2
    EXPECT_EQ(machine().pic().mask(1) & 0x02, 0);  // IRQ 9
    // Block ends are serviced through vector 71h, each ended on both controllers.
    audio_driver.start();
    for (int block = 0; block < 3; ++block) {
        ASSERT_EQ(audio_driver.fetch(1), 1);
        ASSERT_EQ(machine().pic().in_service(1), 0);  // else the next block never comes
        ASSERT_EQ(machine().pic().in_service(0), 0);
    }
    // Closing restores the vector and masks IRQ 9 again, once or twice.
    sb_close();
    sb_close();
    EXPECT_EQ(getvect(0x71), before);
    EXPECT_NE(machine().pic().mask(1) & 0x02, 0);
    EXPECT_EQ(machine().pic().mask(0) & 0x04, 0);
}

TEST_F(AudioSbpTest, CardOnOtherResourcesIsFoundThroughItsBlaster) {
    pc::SoundBlasterConfig config;
    config.port = 0x260;
    config.irq = 10;
    config.dma8 = 0;
    attach(Model::sb16, config);
    ASSERT_EQ(sbpro_init(), 0);
    EXPECT_EQ(sbp.vector_number, 0x72);
    audio_driver.start();
    EXPECT_EQ(audio_driver.fetch(1), 1);
    EXPECT_EQ(machine().pic().in_service(1), 0);
    EXPECT_EQ(machine().pic().in_service(0), 0);
    EXPECT_EQ(sbp.ring_filled, 0);
}

TEST_F(AudioSbpTest, NoCardMeansNotFound) {
    attach(Model::none);
    EXPECT_EQ(sbpro_init(), 1);
    EXPECT_EQ(audio_driver.fetch, nullptr);
}

TEST_F(AudioSbpTest, OpenChecksItsArguments) {
    attach(Model::sb16);
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 720, 1), 0);
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 720, 17), 0);
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 127, 2), 0);
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 31775, 2), 0);
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 16001, 4), 0);  // rounds to 16004: above 64000
    EXPECT_EQ(sb_open(0x240, 1, 5, 5, 720, 2), 0);    // no card there
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 721, 2), 4);
    EXPECT_EQ(sbp.block_length, 724);
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 724, 3), 0);  // a different ring than the one open
    EXPECT_EQ(sb_open(0x220, 1, 5, 5, 724, 2), 4);
}

// Fills conventional memory so that the next allocation starts at `segment`.
std::uint16_t fill_to(std::uint16_t segment) {
    std::uint16_t largest = 0;
    const std::uint16_t first = dos_allocate(1, &largest);
    dos_free(first);
    // Each block has a control paragraph in front of it.
    const std::uint16_t filler =
        dos_allocate(static_cast<std::uint16_t>(segment - first - 1), &largest);
    return filler;
}

TEST_F(AudioSbpTest, RingIsMovedAboveAPageBoundary) {
    attach(Model::sb16);
    ASSERT_NE(fill_to(0x1FF0), 0);
    ASSERT_EQ(sb_open(0x220, 1, 5, 5, 720, 2), 4);
    EXPECT_GE(sbp.ring_linear, 0x20000u);
    EXPECT_EQ(sbp.ring_linear >> 16, (sbp.ring_linear + sbp.total) >> 16);
    EXPECT_EQ(sbp.block_table[1], real_pointer(sbp.ring_segment, 720));
    // The part kept below the boundary was given back.
    std::uint16_t largest = 0;
    EXPECT_EQ(dos_allocate(16, &largest), 0x1FF0);
}

TEST_F(AudioSbpTest, RingThatCannotBePlacedEndsWithCode100) {
    attach(Model::sb16);
    // The first fitting gap straddles 20000h, the gap above its shrunk part is too small,
    // and the next gap straddles 30000h.
    ASSERT_NE(fill_to(0x1FF0), 0);
    std::uint16_t largest = 0;
    const std::uint16_t hold = dos_allocate(91, &largest);
    ASSERT_EQ(hold, 0x1FF0);
    const std::uint16_t wall = dos_allocate(static_cast<std::uint16_t>(0x2FEF - 0x204C), &largest);
    ASSERT_EQ(wall, 0x204C);
    dos_free(hold);
    try {
        sb_open(0x220, 1, 5, 5, 720, 2);
        FAIL() << "no exit";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 100);
    }
    bool shown = false;
    for (int row = 0; row < 25; ++row) {
        shown =
            shown || text_row(row).find("Unable to allocate page-safe buffer") != std::string::npos;
    }
    EXPECT_TRUE(shown);
}

TEST_F(AudioSbpTest, OverrunsAreCountedAndRecordingGivesUpAfterSixteen) {
    init(Model::sbpro);
    audio_driver.start();
    ASSERT_EQ(sb_record(sbp.voice_buffer), 3);
    // 22727 frames of stereo: 720 bytes take 15.84 ms.
    const pc::Nanoseconds block = 720ull * 22 * pc::kMicrosecond;
    // The ring is full with one unread block: the other one is the DMA's.
    run_for(block + block / 2);
    EXPECT_EQ(sbp.ring_filled, 1);
    EXPECT_EQ(sbp.overruns, 0);
    run_for(3 * block);
    EXPECT_EQ(sbp.overruns, 3);
    EXPECT_EQ(sbp.ring_filled, 1);
    EXPECT_NE(sbp.ring_read, sbp.ring_write);
    // A copy after lost blocks says so and clears the count.
    EXPECT_EQ(sb_record(sbp.voice_buffer), 1);
    EXPECT_EQ(sbp.overruns, 0);
    EXPECT_EQ(sb_record(sbp.voice_buffer), 2);
    run_for(20 * block);
    EXPECT_EQ(sbp.idle, 1);
    EXPECT_FALSE(card().input_running());
    EXPECT_TRUE(dma().channel(1).masked);
    // The next fetch starts again.
    EXPECT_EQ(audio_driver.fetch(0), 0);
    EXPECT_EQ(sbp.idle, 0);
    EXPECT_TRUE(card().input_running());
}

// The samples of the block in `sample_block` in the order they were recorded (channel 0
// of a stereo block, all 640 samples of a mono block), centred on zero.
std::vector<double> recorded_samples(int stereo) {
    std::vector<double> x;
    if (stereo) {
        for (int k = 0; k < kBlockFrames; ++k)
            x.push_back(sample_block[2 * k] - 128.0);
    } else {
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k < kBlockFrames; ++k)
                x.push_back(sample_block[2 * k + c] - 128.0);
        }
    }
    return x;
}

// A sampled sine obeys x[k+1] + x[k-1] = 2 cos(w) x[k]. Fits cos(w) to the block and
// returns the largest departure from it: a seam between two stretches of the tone shows as
// a jump far above the rounding of 8-bit samples.
double worst_seam(const std::vector<double>& x, double* cos_w = nullptr) {
    double num = 0, den = 0;
    for (std::size_t k = 1; k + 1 < x.size(); ++k) {
        num += x[k] * (x[k - 1] + x[k + 1]);
        den += 2 * x[k] * x[k];
    }
    const double c = den > 0 ? num / den : 0;
    if (cos_w)
        *cos_w = c;
    double worst = 0;
    for (std::size_t k = 1; k + 1 < x.size(); ++k)
        worst = std::max(worst, std::fabs(x[k - 1] + x[k + 1] - 2 * c * x[k]));
    return worst;
}

TEST_F(AudioSbpTest, SineBlocksHaveNoSeamWithOrWithoutOverruns) {
    // Pauses between fetches, in blocks: none, then a mix that overruns the ring.
    const std::vector<double> kSteady = {0};
    const std::vector<double> kLate = {0.4, 1.3, 2.6, 0.7, 3.1, 1.9, 0.2, 2.2};
    for (const Model model : {Model::sb16, Model::sbpro, Model::sb2}) {
        for (const auto* pauses : {&kSteady, &kLate}) {
            SCOPED_TRACE(static_cast<int>(model) * 10 + (pauses == &kLate));
            rebuild(pc::MachineConfig{});
            reset_audiosbp();
            ToneSource line(1000.0, 0.45f, 0.45f), mic(1000.0, 0.45f, 0.45f);
            machine().analogue_inputs().line = &line;
            machine().analogue_inputs().mic = &mic;
            init(model);
            settings.source = input_line;
            audio_driver.start();
            ASSERT_EQ(audio_driver.fetch(1), 1);
            const pc::Nanoseconds block =
                static_cast<pc::Nanoseconds>(sbp.block_length / card().unit_rate() * pc::kSecond);
            int overrun_fetches = 0;
            double worst = 0;
            for (int i = 0; i < 48; ++i) {
                run_for(static_cast<pc::Nanoseconds>((*pauses)[i % pauses->size()] * block));
                overrun_fetches += sbp.overruns > 0;
                ASSERT_EQ(audio_driver.fetch(1), 1);
                worst = std::max(worst, worst_seam(recorded_samples(sbp.stereo)));
            }
            EXPECT_LT(worst, 3.0);
            EXPECT_EQ(overrun_fetches > 0, pauses == &kLate);
        }
    }
}

TEST_F(AudioSbpTest, TheRateShownIsTheRateSampled) {
    // A 1 kHz tone measured in the fetched block at the rate the driver reports.
    const struct {
        Model model;
        std::uint16_t rate;
        int stereo;
    } kCases[] = {
        {Model::sb16, 45454, 1}, {Model::sb16, 44100, 1},  {Model::sb16, 30000, 1},
        {Model::sb16, 45454, 0}, {Model::sbpro, 22727, 1}, {Model::sbpro, 40000, 0},
        {Model::sb2, 15151, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.stereo ? " stereo" : " mono"));
        rebuild(pc::MachineConfig{});
        reset_audiosbp();
        ToneSource line(1000.0, 0.45f, 0.45f), mic(1000.0, 0.45f, 0.45f);
        machine().analogue_inputs().line = &line;
        machine().analogue_inputs().mic = &mic;
        init(c.model);
        settings.source = input_line;
        settings.sample_rate = c.rate;
        settings.stereo = static_cast<std::int16_t>(c.stereo);
        audio_driver.start();
        ASSERT_EQ(audio_driver.fetch(1), 1);
        ASSERT_EQ(audio_driver.fetch(1), 1);
        double cos_w = 0;
        worst_seam(recorded_samples(sbp.stereo), &cos_w);
        const double measured = std::acos(cos_w) * actual_rate / (2 * M_PI);
        EXPECT_NEAR(measured, 1000.0, 20.0) << "shown " << actual_rate;
    }
}

// Counts the card's interrupts on the way to the driver's handler.
int counted_interrupts = 0;
pc::InterruptHandler driver_handler = nullptr;
void counting_handler(pc::Registers& registers) {
    ++counted_interrupts;
    driver_handler(registers);
}

TEST_F(AudioSbpTest, EveryBlockEndIsServedWhileTheBusIsBusy) {
    // Frames that spend all their time writing video memory over a slow bus: each write
    // lasts longer than a block, and every block end must still interrupt on time.
    pc::MachineConfig config;
    config.vga_bytes_per_second = 3'000'000;
    const std::vector<std::uint8_t> frame(64000, 7);
    for (const Model model : {Model::sb16, Model::sbpro, Model::sb1}) {
        SCOPED_TRACE(static_cast<int>(model));
        rebuild(config);
        reset_audiosbp();
        init(model);
        audio_driver.start();
        ASSERT_EQ(audio_driver.fetch(0), 0);  // recording starts
        driver_handler = getvect(sbp.vector_number);
        setvect(sbp.vector_number, counting_handler);
        counted_interrupts = 0;
        const pc::Nanoseconds start = machine().clock().now();
        const double blocks_per_second = card().unit_rate() / sbp.block_length;
        while (machine().clock().now() - start < pc::kSecond) {
            video_write(0, frame.data(), static_cast<std::uint32_t>(frame.size()));
            audio_driver.fetch(0);
        }
        const double seconds = static_cast<double>(machine().clock().now() - start) / pc::kSecond;
        EXPECT_NEAR(counted_interrupts, blocks_per_second * seconds, 1.0);
        setvect(sbp.vector_number, driver_handler);
    }
}

TEST_F(AudioSbpTest, TriggerOnSilenceAndOnARisingCrossing) {
    Bytes raw(720, 128);
    EXPECT_EQ(sbp_trigger(raw.data(), 0), 21);
    EXPECT_EQ(sbp.trigger_level, 128);
    EXPECT_EQ(sbp_trigger(raw.data(), 1), 36);

    // A sine centred on 128, the first rising crossing after byte 6 at byte 14.
    for (int i = 0; i < 720; ++i) {
        raw[i] = static_cast<std::uint8_t>(
            128 + std::lround(100 * std::sin(2 * M_PI * (i - 14) / 20.0 + 0.2)));
    }
    sbp.trigger_level = 128;
    EXPECT_EQ(sbp_trigger(raw.data(), 0), 14);
    EXPECT_EQ(sbp.trigger_level, raw[14]);
    // Stereo looks at channel 0 only.
    Bytes stereo(720, 128);
    for (int i = 0; i < 720; i += 2)
        stereo[i] = raw[i / 2];
    for (int i = 1; i < 720; i += 2)
        stereo[i] = 0;
    sbp.trigger_level = 128;
    EXPECT_EQ(sbp_trigger(stereo.data(), 1), 28);
}

TEST_F(AudioSbpTest, FetchedBlocksStartAtTheRisingEdgeOfALineTone) {
    ToneSource tone(2205.0, 0.95f, 0.5f);
    machine().analogue_inputs().line = &tone;
    init(Model::sb16);
    settings.source = input_line;
    settings.sample_rate = 22050;
    settings.stereo = 1;
    audio_driver.start();
    for (int block = 0; block < 3; ++block) {
        ASSERT_EQ(audio_driver.fetch(1), 1);
        EXPECT_GT(block_peak_to_peak(0), 150);
        EXPECT_GT(block_peak_to_peak(1), 70);
        EXPECT_LT(block_peak_to_peak(1), 130);
        // Each block starts on the way up, at the byte that became the trigger level.
        EXPECT_EQ(sample_block[0], sbp.trigger_level);
        EXPECT_NEAR(sample_block[0], 128, 60);
        EXPECT_GT(sample_block[2], sample_block[0]);
    }
    // Level 0 on the line input silences what is recorded.
    audio_driver.set_level(mixer_line, 0);
    for (int block = 0; block < 3; ++block)
        audio_driver.fetch(1);
    EXPECT_EQ(block_peak_to_peak(0), 0);
    EXPECT_EQ(sample_block[0], 128);
}

TEST_F(AudioSbpTest, MonoBlocksUseTheSplitLayout) {
    ToneSource tone(300.0);
    machine().analogue_inputs().mic = &tone;
    init(Model::sb2);
    audio_driver.start();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    const std::uint8_t* raw = sbp.voice_buffer;
    // Frame k holds raw[s + k] and raw[s + 320 + k] for the trigger position s.
    int s = -1;
    for (int c = 6; c <= 21 && s < 0; ++c) {
        if (sample_block[0] == raw[c] && sample_block[1] == raw[c + 320] &&
            sample_block[638] == raw[c + 319] && sample_block[639] == raw[c + 639]) {
            s = c;
        }
    }
    EXPECT_GE(s, 6);
    EXPECT_GT(block_peak_to_peak(0), 150);
}

TEST_F(AudioSbpTest, MixerLevelsOnTheSbPro) {
    init(Model::sbpro);
    const struct {
        int channel, set, get, step;
    } kCases[] = {
        {mixer_master, 255, 240, 32},
        {mixer_master, 100, 96, 32},
        {mixer_voice, 64, 64, 32},
        {mixer_fm, 0, 0, 32},
        {mixer_line, 200, 192, 32},
        {mixer_cd, 31, 16, 32},
        {mixer_mic, 255, 224, 64},
        {mixer_mic, 64, 64, 64},
        {mixer_treble, 200, 0, 32},
        {mixer_pc_speaker, 200, 0, 32},
        {11, 200, 0, 32},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.channel);
        audio_driver.set_level(c.channel, c.set);
        EXPECT_EQ(audio_driver.get_level(c.channel), c.get);
        EXPECT_EQ(audio_driver.level_step(c.channel), c.step);
    }
    audio_driver.set_level(mixer_master, 0x9F);  // both nibbles take the same value
    EXPECT_EQ(card().mixer_register(0x22), 0x99);
    card().set_command_log(false);
    outp(0x224, 0x0A);
    outp(0x225, 0x30);
    audio_driver.set_level(mixer_mic, 128);  // keeps the high nibble
    EXPECT_EQ(card().mixer_register(0x0A), 0x34);
}

TEST_F(AudioSbpTest, MixerLevelsOnTheSb16) {
    init(Model::sb16);
    const struct {
        int channel, reg, step;
    } kCases[] = {
        {mixer_master, 0x30, 8},  {mixer_voice, 0x32, 8},       {mixer_fm, 0x34, 8},
        {mixer_line, 0x38, 8},    {mixer_cd, 0x36, 8},          {mixer_output_gain, 0x41, 64},
        {mixer_treble, 0x44, 16}, {mixer_bass, 0x46, 16},       {mixer_input_gain, 0x3F, 64},
        {mixer_mic, 0x3A, 8},     {mixer_pc_speaker, 0x3B, 64},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.channel);
        audio_driver.set_level(c.channel, 0xA8);
        EXPECT_EQ(card().mixer_register(static_cast<std::uint8_t>(c.reg)), 0xA8);
        if (c.channel <= 8) {
            EXPECT_EQ(card().mixer_register(static_cast<std::uint8_t>(c.reg + 1)), 0xA8);
        }
        EXPECT_EQ(audio_driver.get_level(c.channel), 0xA8);
        EXPECT_EQ(audio_driver.level_step(c.channel), c.step);
    }
    // Stereo channels read as the mean of left and right.
    outp(0x224, 0x31);
    outp(0x225, 0x00);
    EXPECT_EQ(audio_driver.get_level(mixer_master), 0x54);
    // The microphone is a single register: the next one is not touched.
    outp(0x224, 0x3B);
    outp(0x225, 0x11);
    audio_driver.set_level(mixer_mic, 0x20);
    EXPECT_EQ(card().mixer_register(0x3B), 0x11);
}

TEST_F(AudioSbpTest, InputSelection) {
    init(Model::sbpro);
    outp(0x224, 0x0C);
    outp(0x225, 0x09);
    const struct {
        int source;
        std::uint8_t reg;
    } kPro[] = {{input_cd, 0x2B}, {input_line, 0x2F}, {input_mic, 0x29}};
    for (const auto& c : kPro) {
        audio_driver.select_input(c.source);
        EXPECT_EQ(card().mixer_register(0x0C), c.reg) << c.source;
    }

    rebuild(pc::MachineConfig{});
    reset_audiosbp();
    init(Model::sb16);
    const struct {
        int source, stereo;
        std::uint8_t left, right;
    } k16[] = {{input_cd, 1, 0x04, 0x02}, {input_line, 1, 0x10, 0x08}, {input_mic, 1, 0x01, 0x01},
               {input_cd, 0, 0x06, 0x06}, {input_line, 0, 0x18, 0x18}, {input_mic, 0, 0x01, 0x01}};
    for (const auto& c : k16) {
        settings.stereo = static_cast<std::int16_t>(c.stereo);
        audio_driver.select_input(c.source);
        EXPECT_EQ(card().mixer_register(0x3D), c.left) << c.source << c.stereo;
        EXPECT_EQ(card().mixer_register(0x3E), c.right) << c.source << c.stereo;
    }
}

TEST_F(AudioSbpTest, StopClosesTheCardAndExitListCloseIsHarmless) {
    init(Model::sbpro);
    const pc::InterruptHandler vector = getvect(0x0D);
    audio_driver.start();
    audio_driver.fetch(1);
    audio_driver.stop();
    EXPECT_FALSE(card().input_running());
    EXPECT_NE(getvect(0x0D), vector);  // the one saved before opening is back
    EXPECT_NE(machine().pic().mask(0) & 0x20, 0);
    EXPECT_EQ(audio_driver.fetch(1), 0);
    try {
        dos_exit(0);  // runs the exit list: sb_close a second time
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 0);
    }
}

}  // namespace
