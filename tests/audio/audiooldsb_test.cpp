// The old Sound Blaster driver through the voice driver: BLASTER and the lines it prints,
// init results, blocks and the key that ends one early, the mixer registers.
#include "audio/audiooldsb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "audio/audio.h"
#include "audio/audiosbp.h"
#include "config/settings.h"
#include "pc/dos/dos.h"
#include "pc/input/keyboard.h"
#include "pc/machine/clock.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/pic.h"
#include "pc/machine/port_bus.h"
#include "pc/machine/services.h"
#include "pc/sound/voice_driver.h"
#include "screens/screens.h"
#include "support/cards_fixture.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;

// A Sound Blaster whose DSP stops answering resets after the first one: the card test
// passes, the driver's own reset fails.
class DspThatDies : public pc::IoDevice {
  public:
    // The wrapper holds a reference, so the card must outlive it; it is unmapped at the end of
    // each case.
    explicit DspThatDies(pc::SoundBlaster& card) : card_(card) {}
    std::uint8_t read(std::uint16_t port) override {
        // The first reset, the card test, still gets real answers. From the second reset on, the
        // DSP read-data port 0x22A answers 0xFF.
        if (port == 0x22A && resets_ > 1)
            return 0xFF;
        return card_.read(port);
    }
    void write(std::uint16_t port, std::uint8_t value) override {
        // Only writes of 1 to the reset port 0x226, the start of a reset pulse, are counted;
        // writes of 0 pass through uncounted.
        if (port == 0x226 && value == 1)
            ++resets_;
        // Every write is forwarded, so the real card still goes through its resets.
        card_.write(port, value);
    }

  private:
    pc::SoundBlaster& card_;
    int resets_ = 0;
};

class AudioOldSbTest : public CardsTest {
  protected:
    // The IRQ and the version reply are set on the emulated card. parts_ is kept so tests can read
    // its mixer registers directly.
    void attach(Model model, int irq = 5, bool reports_version = true) {
        pc::SoundBlasterConfig config;
        config.model = model;
        config.irq = irq;
        config.reports_version = reports_version;
        parts_ = pc::attach_sound_blaster_parts(machine(), config);
    }
    // An ASSERT inside a helper returns only from the helper, so a failed init leaves the test
    // body running.
    void init(Model model = Model::sbpro) {
        attach(model);
        ASSERT_EQ(oldsb_init(), 0);
    }
    pc::Nanoseconds now() { return machine().clock().now(); }
    // Reads the card's register directly, without going through the driver, to check what the
    // driver wrote.
    std::uint8_t mixer(std::uint8_t reg) { return parts_.card->mixer_register(reg); }

    pc::SoundBlasterParts parts_;
};

// Unknown tokens such as m, P and H are reported by letter, while T is accepted silently.
// Lower-case a, i and d are read like the upper-case letters. With BLASTER unset the parameters
// come out as A220 I5 D1.
TEST_F(AudioOldSbTest, BlasterTokensAndThePrintedLines) {
    const struct {
        const char* blaster;  // null: not set
        const char* printed;
        const char* also_printed;
        const char* not_printed;
        int port, irq, dma;
    } kCases[] = {
        {"A220 I7 D3 T3", "Got Params....", "", "Unknown", 0x220, 7, 3},
        {"a220 i5 m220 P330 d1", "Unknown BLASTER option m", "Unknown BLASTER option P", "option T",
         0x220, 5, 1},
        {"A220 I5 D1 H5 T6", "Unknown BLASTER option H", "", "option T", 0x220, 5, 1},
        {nullptr, "Got Params....", "", "Unknown", 0x220, 5, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.blaster ? c.blaster : "unset");
        rebuild(pc::MachineConfig{});
        reset_audio();
        reset_audiosbp();
        reset_audiooldsb();
        // The card's IRQ is set to the one the case expects, so the driver's probe finds it there.
        attach(Model::sbpro, c.irq);
        if (c.blaster != nullptr)
            machine().dos().setenv("BLASTER", c.blaster);
        else
            machine().dos().unsetenv("BLASTER");
        text_goto(0, 0);
        ASSERT_EQ(oldsb_init(), 0);
        EXPECT_TRUE(screen_shows(c.printed));
        EXPECT_TRUE(screen_shows(c.also_printed));
        EXPECT_FALSE(screen_shows(c.not_printed));
        EXPECT_TRUE(screen_shows("Got Params....")) << "with or without BLASTER";
        char parameters[32];
        // This is the printed form of the parameters: the port in hex, the IRQ and DMA in decimal,
        // for example "A220 I7 D3".
        std::snprintf(parameters, sizeof parameters, "A%x I%d D%d", c.port, c.irq, c.dma);
        EXPECT_TRUE(screen_shows(parameters));
        EXPECT_EQ(oldsb.port, c.port);
        EXPECT_EQ(sbp.irq, c.irq);
        EXPECT_EQ(oldsb.dma, c.dma);
        // The driver is stopped before the next case rebuilds the machine.
        audio_driver.stop();
    }
}

// Only the first six unknown tokens get a message: H, M, P, x, Y and Z appear, and Q and R do not.
// The rows above and below stay in place: row 0 and row 16 are unchanged, row 17 marks OldSB, row
// 19 shows "Got Params...." and row 23 the parameters.
TEST_F(AudioOldSbTest, UnknownBlasterTokensLeaveTheStartUpPanelInPlace) {
    const struct {
        const char* blaster;
        const char* shown;      // the messages for the first six unknown tokens
        const char* not_shown;  // further ones
    } kCases[] = {
        {"A220 I5 D1 H5", "H", ""},  // the host's BLASTER for an SB16
        {"A220 I5 D1 H5 M220 P330 x1 Y2 Z3 Q4 R5", "HMPxYZ", "QR"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.blaster);
        rebuild(pc::MachineConfig{});
        reset_audio();
        reset_audiosbp();
        reset_audiooldsb();
        attach(Model::sb16);
        machine().dos().setenv("BLASTER", c.blaster);
        show_startup_screen();
        const std::string top = text_row(0), devices = text_row(16);
        settings.soundcard = 2;
        // exit_code_of gives -1 here, as in the other detection tests, while a fatal failure gives
        // 3.
        ASSERT_EQ(exit_code_of(choose_source), -1);
        EXPECT_EQ(text_row(0), top) << "the panel scrolled";
        EXPECT_EQ(text_row(16), devices);
        EXPECT_EQ(text_row(17).substr(11, 6), std::string("OldSB") + static_cast<char>(0xFB));
        EXPECT_EQ(text_row(19).substr(0, 14), "Got Params....");
        EXPECT_EQ(text_row(23).substr(0, 10), "A220 I5 D1");
        for (const char* letter = c.shown; *letter != '\0'; ++letter)
            EXPECT_TRUE(screen_shows(std::string("Unknown BLASTER option ") + *letter)) << *letter;
        for (const char* letter = c.not_shown; *letter != '\0'; ++letter)
            EXPECT_FALSE(screen_shows(std::string("Unknown BLASTER option ") + *letter)) << *letter;
        audio_driver.stop();
    }
}

// Without BLASTER the port, IRQ and DMA come from the settings. The card is built at the same port
// and IRQ so the probe succeeds there.
TEST_F(AudioOldSbTest, SettingsAndBlasterChooseTheParameters) {
    settings.audio_port = 0x240;
    settings.audio_irq = 7;
    settings.audio_dma = 3;
    pc::SoundBlasterConfig config;
    config.model = Model::sb2;
    config.port = 0x240;
    config.irq = 7;
    machine().dos().unsetenv("BLASTER");
    parts_ = pc::attach_sound_blaster_parts(machine(), config);
    // BLASTER is unset again after attaching, so init finds none.
    machine().dos().unsetenv("BLASTER");
    ASSERT_EQ(oldsb_init(), 0);
    EXPECT_TRUE(screen_shows("A240 I7 D3"));
    audio_driver.stop();
    // BLASTER wins over the settings.
    reset_audiooldsb();
    machine().dos().setenv("BLASTER", "A240 I7 D1");
    ASSERT_EQ(oldsb_init(), 0);
    EXPECT_EQ(oldsb.dma, 1);
}

// The results are -1 with no card, 1 when no IRQ answers or the driver refuses, and -2 when there
// is no room for the buffer. Only the refusing driver prints "Failed to init driver". On any
// failure the IRQ 5 vector (0x0D) is put back and fetch stays null.
TEST_F(AudioOldSbTest, InitResultsLetDetectionGoOn) {
    const struct {
        int irq;  // of the card; 0: no card
        bool dying_dsp;
        std::uint16_t free_paragraphs;  // 0xFFFF: all there is
        int result;
        bool failed_message;
    } kCases[] = {
        {5, false, 0xFFFF, 0, false},  {0, false, 0xFFFF, -1, false},
        {11, false, 0xFFFF, 1, false},  // no IRQ answers
        {5, true, 0xFFFF, 1, true},     // the driver refuses
        {5, false, 44, -2, false},      // no room for the record buffer
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        rebuild(pc::MachineConfig{});
        reset_audio();
        reset_audiosbp();
        reset_audiooldsb();
        if (c.irq != 0)
            attach(Model::sb1, c.irq, false);
        DspThatDies dying(*parts_.card);
        // Mapping the whole 0x220..0x22F range sends every access to the card through the wrapper.
        if (c.dying_dsp)
            machine().ports().map(0x220, 0x22F, &dying);
        if (c.free_paragraphs != 0xFFFF)
            leave_dos_memory(c.free_paragraphs);
        // The vector is saved before init so it can be compared once init has failed.
        const pc::InterruptHandler vector = machine().vectors().get(0x0D);
        EXPECT_EQ(oldsb_init(), c.result);
        EXPECT_EQ(screen_shows("Failed to init driver"), c.failed_message);
        if (c.result != 0) {
            EXPECT_EQ(machine().vectors().get(0x0D), vector) << "the driver is not left in";
            EXPECT_EQ(audio_driver.fetch, nullptr);
        }
        // Ends whatever init left installed before the machine is rebuilt.
        voice_terminate();
        machine().ports().unmap(&dying);
    }
    // The card alone: the other three fail their probes and it is found last.
    rebuild(pc::MachineConfig{});
    reset_audio();
    reset_audiosbp();
    attach(Model::sb1, 5, false);
    EXPECT_EQ(exit_code_of(choose_source), -1);
    EXPECT_EQ(text_row(17).substr(11, 6), std::string("OLDSB") + static_cast<char>(0xFB));
    EXPECT_EQ(audio_driver.fetch, oldsb_fetch);
}

// 720 bytes at 11111 Hz take 64.8 ms. Frame k's left sample is byte 7 + k and its right sample
// byte 327 + k, so the channels lie in two runs 320 bytes apart. The trigger level takes the first
// used byte.
TEST_F(AudioOldSbTest, BlocksAtTheRequestedRateInTheSplitLayout) {
    ToneSource tone(441.0, 0.9f, 0.9f);
    machine().analogue_inputs().line = &tone;
    settings.source = input_line;
    settings.sample_rate = 11111;
    init();
    audio_driver.start();
    EXPECT_EQ(last_rate, 11111);
    EXPECT_EQ(mixer(0x0C), 0x17) << "line selected";
    pc::Nanoseconds before = now();
    // Even with wait 0 the fetch blocks until the whole record is done.
    ASSERT_EQ(audio_driver.fetch(0), 1) << "the wait flag is not consulted";
    EXPECT_GE(now() - before, 64 * pc::kMillisecond);  // 720 bytes at 11111 Hz
    const std::uint8_t* raw = oldsb.record_buffer;
    for (int k = 0; k < kBlockFrames; ++k) {
        ASSERT_EQ(sample_block[2 * k], raw[7 + k]);
        ASSERT_EQ(sample_block[2 * k + 1], raw[7 + 320 + k]);
    }
    EXPECT_EQ(oldsb.trigger_level, raw[7]);
    const auto [lo, hi] = std::minmax_element(sample_block, sample_block + 2 * kBlockFrames);
    EXPECT_GT(*hi - *lo, 120);  // line level 9 of 15

    // A new rate takes effect with the block after the one already under way.
    settings.sample_rate = 8000;
    before = now();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_LT(now() - before, 66 * pc::kMillisecond);
    before = now();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_GE(now() - before, 89 * pc::kMillisecond);
    EXPECT_EQ(settings.sample_rate, 8000) << "inside the range: left as it is";
}

TEST_F(AudioOldSbTest, RatesOutsideWhatTheVoiceDriverTakesAreClamped) {
    // 3,000 Hz is refused by the voice driver; 62,636 is where the minus key wraps to.
    const struct {
        std::uint16_t requested, used;
    } kCases[] = {{3000, 4000}, {62636, 44100}, {5000, 5000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.requested);
        rebuild(pc::MachineConfig{});
        reset_audiooldsb();
        settings.sample_rate = 11111;
        init();
        audio_driver.start();
        ASSERT_EQ(audio_driver.fetch(1), 1);
        settings.sample_rate = c.requested;
        ASSERT_EQ(audio_driver.fetch(1), 1);  // the block already under way
        EXPECT_EQ(settings.sample_rate, c.used);
        const pc::Nanoseconds before = now();
        ASSERT_EQ(audio_driver.fetch(1), 1);
        const pc::Nanoseconds block = 720 * pc::kSecond / c.used;
        EXPECT_GE(now() - before, block * 9 / 10) << "a block recorded at the used rate";
        EXPECT_LE(now() - before, block * 11 / 10 + pc::kMillisecond);
    }
}

TEST_F(AudioOldSbTest, AKeyEndsTheBlockEarly) {
    // At 10000 Hz, 20 ms records 200 of the 720 bytes. The key ends the wait at once and stays in
    // the keyboard buffer.
    settings.sample_rate = 10000;
    init();
    audio_driver.start();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    // Filled after the first fetch, so the bytes not yet overwritten by the new recording still
    // read 0x42.
    std::fill(oldsb.record_buffer, oldsb.record_buffer + 720, 0x42);
    run_for(20 * pc::kMillisecond);  // 200 of the 720 bytes
    machine().keyboard().push(pc::scan::kEnter, '\r');
    const pc::Nanoseconds before = now();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_LT(now() - before, pc::kMillisecond);
    EXPECT_TRUE(machine().keyboard().has_key());
    // Frames 0..192 come from the silent input (bytes 7..199), the rest is what was there.
    EXPECT_EQ(sample_block[0], 128);
    // Frame 190 reads byte 197, which was recorded; frame 200 reads byte 207, and the right sample
    // of frame 319 reads byte 646, both still 0x42.
    EXPECT_EQ(sample_block[2 * 190], 128);
    EXPECT_EQ(sample_block[2 * 200], 0x42);
    EXPECT_EQ(sample_block[2 * 319 + 1], 0x42);
    EXPECT_NE(oldsb.status, 0) << "the next block is under way";
}

// For master, line and CD the upper four bits of the level go into both halves of the register,
// e.g. 0xA0 becomes 0xAA. get_level reads back that nibble times 16, so 0xAA gives 160. The mic
// register stores and reads back other values, e.g. 255 is written as 0x7F and read as 176.
TEST_F(AudioOldSbTest, MixerRegisters) {
    init();
    const struct {
        int channel;
        std::uint8_t reg;
        int level;
        std::uint8_t written;
        int read_back;
    } kCases[] = {
        {mixer_master, 0x22, 0xA0, 0xAA, 160}, {mixer_line, 0x2E, 255, 0xFF, 240},
        {mixer_cd, 0x28, 0x5F, 0x55, 80},      {mixer_mic, 0x0A, 255, 0x7F, 176},
        {mixer_mic, 0x0A, 0x40, 0x22, 32},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.channel);
        audio_driver.set_level(c.channel, c.level);
        EXPECT_EQ(mixer(c.reg), c.written);
        EXPECT_EQ(audio_driver.get_level(c.channel), c.read_back);
    }
    EXPECT_EQ(audio_driver.get_level(mixer_treble), 0);
    // The voice channel has no register, so register 0x04 keeps the 0x99 it had.
    audio_driver.set_level(mixer_voice, 0);
    EXPECT_EQ(mixer(0x04), 0x99) << "no register for the voice channel";
    EXPECT_EQ(audio_driver.level_step(mixer_mic), 64);
    EXPECT_EQ(audio_driver.level_step(mixer_master), 32);
    const struct {
        int source;
        std::uint8_t value;
    } kInputs[] = {{input_cd, 0x13}, {input_mic, 0x11}, {input_line, 0x17}, {9, 0x17}};
    // Line, and any unknown source such as 9, give 0x17; CD gives 0x13 and mic 0x11.
    for (const auto& input : kInputs) {
        audio_driver.select_input(input.source);
        EXPECT_EQ(mixer(0x0C), input.value);
    }
}

// stop hands the buffer memory back, restores the IRQ 5 vector and stops recording and the
// speaker. After that, fetch returns 0, and a second stop is allowed.
TEST_F(AudioOldSbTest, StopEndsTheDriverAndFreesTheBuffer) {
    const std::uint16_t fresh = machine().dos().largest_free();
    const pc::InterruptHandler vector = machine().vectors().get(0x0D);
    init();
    audio_driver.start();
    audio_driver.stop();
    EXPECT_EQ(machine().dos().largest_free(), fresh);
    EXPECT_EQ(machine().vectors().get(0x0D), vector);
    EXPECT_FALSE(parts_.card->input_running());
    EXPECT_FALSE(parts_.card->speaker_on());
    EXPECT_EQ(audio_driver.fetch(1), 0);
    audio_driver.stop();
}

}  // namespace
