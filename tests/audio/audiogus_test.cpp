// The UltraSound driver on the virtual card: ULTRASND, the probe results, rate clamps, the
// wait rules, the trigger and pair layout, input routing and the fatal refused request.
#include "audio/audiogus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audio/audio.h"
#include "config/settings.h"
#include "pc/machine/clock.h"
#include "pc/dos/dos.h"
#include "pc/input/keyboard.h"
#include "pc/machine/services.h"
#include "pc/sound/ultrasound.h"
#include "support/cards_fixture.h"

namespace {

class AudioGusTest : public CardsTest {
  protected:
    void attach() { card_ = &pc::attach_ultrasound(machine(), pc::UltraSoundConfig{}); }
    void init() {
        attach();
        ASSERT_EQ(gus_init(), 0);
    }
    pc::Nanoseconds now() { return machine().clock().now(); }

    pc::UltraSound* card_ = nullptr;
};

TEST(ParseUltrasnd, FieldsAsScanfReadsThem) {
    const struct {
        const char* text;
        int read;
        UltraCardConfig config;
    } kCases[] = {
        {"240,1,1,11,5", 5, {0x240, 1, 1, 11, 5}},
        {"0x220,5,6,7,15", 5, {0x220, 5, 6, 7, 15}},
        {" 2a0, 3,+3, 12 ,7", 4, {0x2A0, 3, 3, 12, 9}},  // blank before a comma stops it
        {"240,1", 2, {0x240, 1, 9, 9, 9}},
        {"240;1,1,11,5", 1, {0x240, 9, 9, 9, 9}},
        {"", 0, {9, 9, 9, 9, 9}},
        {"g240,1,1,11,5", 0, {9, 9, 9, 9, 9}},
        {"240,-1,70000,1,1x", 5, {0x240, -1, 4464, 1, 1}},  // 16-bit values
        {"1240FF,1,1,11,5", 5, {0x40FF, 1, 1, 11, 5}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        UltraCardConfig config{9, 9, 9, 9, 9};
        EXPECT_EQ(parse_ultrasnd(c.text, config), c.read);
        EXPECT_EQ(config.base_port, c.config.base_port);
        EXPECT_EQ(config.dma1, c.config.dma1);
        EXPECT_EQ(config.dma2, c.config.dma2);
        EXPECT_EQ(config.irq1, c.config.irq1);
        EXPECT_EQ(config.irq2, c.config.irq2);
    }
}

TEST_F(AudioGusTest, InitResults) {
    const struct {
        const char* ultrasnd;  // null: not set
        std::uint16_t free_paragraphs;
        int result;
    } kCases[] = {
        {"240,1,1,11,5", 0xFFFF, 0},  {nullptr, 0xFFFF, -1},
        {"250,1,1,11,5", 0xFFFF, -1},  // no card at that port
        {"240,1,1,4,5", 0xFFFF, 1},    // the kit cannot open it on IRQ 4
        {"240,1,1,11,5", 45, -2},      // no room for 720 bytes and a paragraph
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        rebuild(pc::MachineConfig{});
        reset_audio();
        reset_audiogus();
        attach();
        if (c.ultrasnd != nullptr)
            machine().dos().setenv("ULTRASND", c.ultrasnd);
        else
            machine().dos().unsetenv("ULTRASND");
        if (c.free_paragraphs != 0xFFFF)
            leave_dos_memory(c.free_paragraphs);
        EXPECT_EQ(gus_init(), c.result);
        EXPECT_EQ(screen_shows("Failed to init driver"), c.result == -2);
        // The table is bound in every case; only a usable card keeps the kit open.
        EXPECT_EQ(audio_driver.fetch, gus_fetch);
        EXPECT_EQ(ultra_recording(), 0);
        EXPECT_EQ(UltraRecordData(real_pointer(0x2000, 0), 0, 720, 0, 0) != 0, c.result == 0);
        ultra_close();
    }
    EXPECT_EQ(gus.config.base_port, 0x240);
}

TEST_F(AudioGusTest, DetectionGoesOnAfterEachFailure) {
    const char* const kUnusable[] = {nullptr, "250,1,1,11,5", "240,1,1,4,5"};
    for (const char* ultrasnd : kUnusable) {
        SCOPED_TRACE(ultrasnd ? ultrasnd : "unset");
        rebuild(pc::MachineConfig{});
        reset_audio();
        reset_audiosbp();
        reset_audiogus();
        pc::attach_sound_blaster(machine(), pc::SoundBlasterConfig{});
        attach();
        if (ultrasnd != nullptr)
            machine().dos().setenv("ULTRASND", ultrasnd);
        else
            machine().dos().unsetenv("ULTRASND");
        EXPECT_EQ(exit_code_of(choose_source), -1);
        EXPECT_EQ(text_row(17).substr(11, 6), std::string("SBpro") + static_cast<char>(0xFB));
        EXPECT_EQ(audio_driver.fetch, sbp_fetch);
        reset_audiosbp();
    }
    // With a usable UltraSound it is the first card tried and chosen.
    rebuild(pc::MachineConfig{});
    reset_audio();
    pc::attach_sound_blaster(machine(), pc::SoundBlasterConfig{});
    attach();
    EXPECT_EQ(exit_code_of(choose_source), -1);
    EXPECT_EQ(text_row(17).substr(11, 6), std::string("GUS  ") + static_cast<char>(0xFB));
    EXPECT_EQ(audio_driver.fetch, gus_fetch);
}

TEST_F(AudioGusTest, RateIsClampedAtTheFirstFetch) {
    const struct {
        std::uint16_t requested, applied;
    } kCases[] = {{50000, 44100}, {44101, 44100}, {3999, 4000}, {1000, 4000}, {22050, 22050}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.requested);
        SetUp();
        init();
        settings.sample_rate = c.requested;
        audio_driver.start();
        EXPECT_EQ(card_->block_rate(), c.requested) << "start passes the rate unclamped";
        ASSERT_EQ(audio_driver.fetch(1), 1);
        EXPECT_EQ(settings.sample_rate, c.applied);
        EXPECT_EQ(actual_rate, c.applied);
        EXPECT_EQ(card_->block_rate(), c.applied) << "the next request uses the clamped rate";
        TearDown();
    }
}

TEST_F(AudioGusTest, WaitRulesAndTheCopyAtOnceAfterARateChange) {
    init();
    settings.sample_rate = 11025;
    actual_rate = 11025;
    settings.stereo = 0;
    audio_driver.start();
    // A block of 720 mono bytes at 11025 Hz takes 65.3 ms.
    EXPECT_EQ(audio_driver.fetch(0), 0) << "no waiting while the block is recorded";
    pc::Nanoseconds before = now();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_GE(now() - before, 65 * pc::kMillisecond);
    EXPECT_NE(ultra_recording(), 0) << "the next block is under way";

    // A new rate: the block being recorded is copied at once.
    settings.sample_rate = 22050;
    before = now();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_LT(now() - before, pc::kMillisecond);
    EXPECT_EQ(card_->block_rate(), 22050u);

    // A waiting key ends the wait; the key stays for the keyboard handler.
    run_for(10 * pc::kMillisecond);
    machine().keyboard().push(pc::scan::kEnter, '\r');
    before = now();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_LT(now() - before, pc::kMillisecond);
    EXPECT_TRUE(machine().keyboard().has_key());
}

TEST_F(AudioGusTest, SilenceArrivesAs128) {
    init();
    settings.stereo = 1;
    audio_driver.start();
    for (int block = 0; block < 3; ++block)
        ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_EQ(std::count(sample_block, sample_block + 2 * kBlockFrames, 128), 2 * kBlockFrames);
    EXPECT_EQ(gus.trigger_level, 0);
}

TEST_F(AudioGusTest, TriggerAndPairLayout) {
    init();
    settings.stereo = 0;
    audio_driver.start();
    ASSERT_EQ(audio_driver.fetch(1), 1);  // the first fetch applies the rate
    ASSERT_EQ(audio_driver.fetch(1), 1);
    run_for(30 * pc::kMillisecond);
    ASSERT_EQ(ultra_recording(), 0);
    std::uint8_t* raw = gus.record_buffer;
    const struct {
        std::uint8_t byte6;
        std::int16_t level;
        int crossing;  // where a byte at or above the level follows a low one, or -1
        int start;
    } kCases[] = {
        {0x06, 0, -1, 37},    // no crossing: the position after the 15th
        {0xF0, 0, -1, 7},     // byte 6 is -16, below -1: the first position matches
        {0x06, 40, 21, 21},   // 19 (below 39), then 21 reaches 40
        {0x06, -100, -1, 37}  // nothing unsigned is below -101
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        for (int i = 0; i < 720; ++i)
            raw[i] = static_cast<std::uint8_t>(i & 0x1F);
        raw[6] = c.byte6;
        if (c.crossing > 0)
            raw[c.crossing] = 40;
        gus.trigger_level = c.level;
        ASSERT_EQ(audio_driver.fetch(0), 1);
        for (int k = 0; k < kBlockFrames; ++k) {
            ASSERT_EQ(sample_block[2 * k], raw[c.start + 2 * k] ^ 0x80) << k;
            ASSERT_EQ(sample_block[2 * k + 1], raw[c.start + 2 * k + 1] ^ 0x80) << k;
        }
        EXPECT_EQ(gus.trigger_level, static_cast<std::int8_t>(raw[c.start]));
        run_for(70 * pc::kMillisecond);  // let the request issued by the fetch finish
    }
}

TEST_F(AudioGusTest, LineToneIsRecordedAndInputsAreRouted) {
    ToneSource tone(441.0, 0.8f, 0.8f);
    machine().analogue_inputs().line = &tone;
    settings.source = input_line;
    init();
    EXPECT_EQ(card_->mix_control(), 0x02) << "init switches the line input on";
    settings.sample_rate = 44100;
    audio_driver.start();
    for (int block = 0; block < 3; ++block)
        ASSERT_EQ(audio_driver.fetch(1), 1);
    const auto [lo, hi] = std::minmax_element(sample_block, sample_block + 2 * kBlockFrames);
    EXPECT_GT(*hi - *lo, 180);

    const struct {
        int source;
        std::uint8_t mix;
    } kRoutes[] = {{input_cd, 0x01}, {input_line, 0x00}, {input_mic, 0x05}, {7, 0x05}};
    for (const auto& route : kRoutes) {
        audio_driver.select_input(route.source);
        EXPECT_EQ(card_->mix_control(), route.mix) << route.source;
    }
    EXPECT_EQ(audio_driver.get_level(mixer_line), 0);
    EXPECT_EQ(audio_driver.level_step(mixer_master), 0);
    audio_driver.set_level(mixer_line, 200);
}

TEST_F(AudioGusTest, RefusedRequestIsFatal) {
    init();
    ultra_close();  // behind the driver's back: the kit refuses every request
    EXPECT_EQ(exit_code_of(audio_driver.start), 3);
    EXPECT_TRUE(screen_shows(
        "Assertion failed: UltraRecordData(buffer,2*sample_stereo,bufsize,0,0), file audiogus, "
        "line 67"));
}

TEST_F(AudioGusTest, StopFreesTheBufferAndClosesTheCard) {
    const std::uint16_t fresh = machine().dos().largest_free();
    init();
    audio_driver.start();
    EXPECT_LT(machine().dos().largest_free(), fresh);
    audio_driver.stop();
    EXPECT_EQ(machine().dos().largest_free(), fresh);
    EXPECT_EQ(ultra_recording(), 0);
    EXPECT_EQ(audio_driver.fetch(1), 0);
    audio_driver.stop();  // twice is harmless
}

}  // namespace
