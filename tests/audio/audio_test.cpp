// The audio front end with a scripted driver: results for quiet and loud blocks, the beat
// flag, restart, wait flag and rate bookkeeping, the level measurement, the debug source.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "audio/audio.h"
#include "audio/debug_source.h"
#include "config/settings.h"
#include "core/random.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "pc/video/vga.h"
#include "support/waves_fixture.h"

using waves_test::fill_block;

namespace {

// What the scripted driver saw and what it hands over.
struct Script {
    // The frames copied into sample_block on each successful fetch, interleaved so that index 2k
    // is the left and 2k+1 the right sample of frame k.
    std::array<std::int16_t, kBlockFrames * 2> block{};
    int blocks_ready = 1000;  // fetch returns 0 once these are used up
    int starts = 0;
    // The wait argument of every fetch, in call order, so a test can check which calls were asked
    // to wait.
    std::vector<int> waits;
    std::vector<unsigned> rates;  // sample_rate at each fetch
} script;

void scripted_start() {
    ++script.starts;
}
// The wait and the rate are recorded before the block count is checked, so a fetch that delivers
// nothing still leaves a trace. MeasureLevelsWithoutABlockLeavesTheLevels reads rates.back() after
// such a fetch.
int scripted_fetch(int wait) {
    script.waits.push_back(wait);
    script.rates.push_back(settings.sample_rate);
    if (script.blocks_ready <= 0)
        return 0;
    --script.blocks_ready;
    // The copy goes into the global sample_block, which the front end reads once fetch has
    // returned 1.
    for (int i = 0; i < kBlockFrames * 2; ++i)
        sample_block[i] = script.block[i];
    return 1;
}
// The remaining entries do nothing or return 0, so only start and fetch leave anything for the
// tests to check.
void no_stop() {}
int no_level(int) {
    return 0;
}
void no_set_level(int, int) {}
void no_input(int) {}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_settings();
        reset_audio();
        script = Script{};
        // The table is bound by position, with start and fetch in the second and third places; the
        // other slots get the do-nothing stubs above.
        audio_driver = AudioDriver{no_stop,      scripted_start, scripted_fetch, no_level,
                                   no_set_level, no_level,       no_input};
        // The default block sits at 128 in both channels, the rest level the cases below rely on;
        // cases then overwrite frames 0 and 1 only.
        scripted(128, 128);
    }
    // The next block the driver delivers: every frame (l, r).
    static void scripted(int l, int r) {
        for (int k = 0; k < kBlockFrames; ++k) {
            script.block[2 * k] = static_cast<std::int16_t>(l);
            script.block[2 * k + 1] = static_cast<std::int16_t>(r);
        }
    }
    static void scripted_frame(int k, int l, int r) {
        script.block[2 * k] = static_cast<std::int16_t>(l);
        script.block[2 * k + 1] = static_cast<std::int16_t>(r);
    }
};

// The cases bracket the thresholds. A peak-to-peak of 4 in both channels gives result 0, and 5 in
// one channel gives 1. A swing of 0 to 255 beats at beatlevel 220, while 20 to 230 (210) does not.
// The same 255 swing does not beat at beatlevel 255, and beatframes 0 switches beats off whatever
// the level.
TEST_F(AudioTest, QuietAndLoudBlocksAndTheBeatFlag) {
    const struct {
        const char* name;
        int l_low, l_high, r_low, r_high;  // frame 0 and frame 1 of each channel, rest 128
        int beatframes, beatlevel;
        int result, beat;
    } cases[] = {
        {"silence", 128, 128, 128, 128, 16, 220, 0, 0},
        {"peak-to-peak 4 in both", 126, 130, 124, 128, 16, 220, 0, 0},
        {"peak-to-peak 5 in channel 1", 128, 128, 125, 130, 16, 220, 1, 0},
        {"one pair 0 and 255", 0, 255, 128, 128, 16, 220, 1, 1},
        {"channel 1 beats alone", 128, 128, 0, 255, 16, 220, 1, 1},
        {"beats switched off", 0, 255, 128, 128, 0, 220, 1, 0},
        {"beatlevel 255 never reached", 0, 255, 128, 128, 16, 255, 1, 0},
        {"loud but below beatlevel", 20, 230, 128, 128, 16, 220, 1, 0},
    };
    for (const auto& c : cases) {
        // SetUp runs only once per TEST_F, so it is called again here to reset the settings, the
        // audio state and the script before each case.
        SetUp();
        settings.beatframes = static_cast<std::int16_t>(c.beatframes);
        settings.beatlevel = static_cast<std::int16_t>(c.beatlevel);
        beat_flag = 1;  // a beat from an earlier block is cleared by a new block
        scripted_frame(0, c.l_low, c.r_low);
        scripted_frame(1, c.l_high, c.r_high);
        EXPECT_EQ(get_audio_block(), c.result) << c.name;
        EXPECT_EQ(beat_flag, c.beat) << c.name;
    }
}

// When fetch returns 0, get_audio_block gives -1 and leaves sample_block and beat_flag as they
// were.
TEST_F(AudioTest, NoBlockKeepsTheOldSamplesAndTheBeat) {
    // The block is filled with 7 and 9 beforehand, so sample_block[0] == 7 proves nothing was
    // copied over it.
    fill_block(7, 9);
    script.blocks_ready = 0;
    beat_flag = 1;
    EXPECT_EQ(get_audio_block(), -1);
    EXPECT_EQ(beat_flag, 1);
    EXPECT_EQ(sample_block[0], 7);
    EXPECT_EQ(skip_wait, 1);  // still one-shot until a block arrives
}

// The first call starts the driver once and fetches with wait 0; the following calls pass 1 under
// the default settings.
TEST_F(AudioTest, StartsOnceAndWaitsFromTheSecondBlockOn) {
    get_audio_block();
    get_audio_block();
    get_audio_block();
    EXPECT_EQ(script.starts, 1);
    EXPECT_EQ(script.waits, (std::vector<int>{0, 1, 1}));

    // With audiowait 0 every fetch passes 0.
    settings.audiowait = 0;
    get_audio_block();
    EXPECT_EQ(script.waits.back(), 0);

    settings.audiowait = 1;
    // skip_wait forces a single fetch without waiting, even while audiowait is 1.
    skip_wait = 1;
    get_audio_block();
    EXPECT_EQ(script.waits.back(), 0);
}

TEST_F(AudioTest, NoDriverBoundGivesNoBlock) {
    // An empty table has no fetch entry; get_audio_block returns -1 instead of calling through it.
    audio_driver = AudioDriver{};
    EXPECT_EQ(get_audio_block(), -1);
}

// A sample_rate of 0 is written back as the last rate in use, and that rate is also what the fetch
// sees. A later nonzero rate becomes last_rate again.
TEST_F(AudioTest, RateZeroKeepsTheRateInUse) {
    settings.sample_rate = 22050;
    get_audio_block();
    EXPECT_EQ(last_rate, 22050);
    settings.sample_rate = 0;  // the stereo toggle
    get_audio_block();
    EXPECT_EQ(settings.sample_rate, 22050);
    EXPECT_EQ(script.rates.back(), 22050u);
    settings.sample_rate = 23050;
    get_audio_block();
    EXPECT_EQ(last_rate, 23050);
}

// measure_levels fetches one block at vu_rate without waiting, then restores sample_rate. Small
// signals give their peak-to-peak: 100..140 gives 40 and 120..130 gives 10. A sample at 255 or at
// 0 reports 255. In mono both sides get the larger value: 40 and 10 give 40 for each.
TEST_F(AudioTest, MeasureLevelsClipsAndRestoresTheRate) {
    settings.sample_rate = 44100;
    settings.vu_rate = 11000;
    const struct {
        const char* name;
        int l0, l1, r0, r1;
        int stereo;
        int left, right;
    } cases[] = {
        {"small signals", 100, 140, 120, 130, 1, 40, 10},
        {"clipped at the top", 250, 255, 120, 130, 1, 255, 10},
        {"clipped at the bottom", 0, 3, 128, 128, 1, 255, 0},
        {"mono takes the larger", 100, 140, 120, 130, 0, 40, 40},
        {"mono with a clipped channel", 120, 130, 0, 128, 0, 255, 255},
    };
    for (const auto& c : cases) {
        SetUp();
        settings.stereo = static_cast<std::int16_t>(c.stereo);
        get_audio_block();  // the first block of the run
        scripted_frame(0, c.l0, c.r0);
        scripted_frame(1, c.l1, c.r1);
        int left = -1, right = -1;
        ASSERT_EQ(measure_levels(left, right), 1) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(right, c.right) << c.name;
        EXPECT_EQ(script.rates.back(), 11000u) << c.name;  // fetched at vu_rate
        EXPECT_EQ(script.waits.back(), 0) << c.name;       // never waits
        EXPECT_EQ(settings.sample_rate, 44100) << c.name;
    }
}

// Without a block the function returns 0, leaves the levels untouched and still restores the rate.
// The fetch ran at 11000 although the test never sets vu_rate, so that value comes from
// reset_settings.
TEST_F(AudioTest, MeasureLevelsWithoutABlockLeavesTheLevels) {
    settings.sample_rate = 44100;
    script.blocks_ready = 0;
    int left = 17, right = 18;
    EXPECT_EQ(measure_levels(left, right), 0);
    EXPECT_EQ(left, 17);
    EXPECT_EQ(right, 18);
    EXPECT_EQ(settings.sample_rate, 44100);
    EXPECT_EQ(script.rates.back(), 11000u);
}

// With vu_rate 0 the fetch runs at the current sample_rate.
TEST_F(AudioTest, MeasureLevelsWithoutVuRateKeepsTheRate) {
    settings.sample_rate = 32000;
    settings.vu_rate = 0;
    int left = 0, right = 0;
    ASSERT_EQ(measure_levels(left, right), 1);
    EXPECT_EQ(script.rates.back(), 32000u);
}

TEST_F(AudioTest, DebugSourceStartsAt144And112AndStaysInRange) {
    // The synthetic source hands out one block per screen refresh of the machine.
    pc::Machine machine(pc::MachineConfig{});
    // The machine is installed so that the debug source can advance its clock; it is uninstalled
    // at the end.
    pc::install(&machine);
    settings.debug = 1;
    // A fixed seed makes the random walk repeat on every run.
    morvane_srand(0);
    int lowest = 255, highest = 0;
    for (int block = 0; block < 300; ++block) {
        const pc::Nanoseconds before = machine.clock().now();
        ASSERT_EQ(get_audio_block(), 1);
        ASSERT_LE(machine.clock().now() - before, pc::Vga::kFramePeriod);
        ASSERT_EQ(sample_block[0], 144);
        ASSERT_EQ(sample_block[1], 112);
        for (const std::int16_t v : sample_block) {
            lowest = std::min<int>(lowest, v);
            highest = std::max<int>(highest, v);
        }
    }
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 255);
    EXPECT_LT(lowest, highest);         // it does walk
    EXPECT_TRUE(script.waits.empty());  // no driver is called in debug mode
    EXPECT_EQ(script.starts, 0);
    // Each block advances the clock by about one refresh, so 300 blocks come to about 300 frame
    // periods, give or take one.
    EXPECT_NEAR(static_cast<double>(machine.clock().now()) / pc::Vga::kFramePeriod, 300.0, 1.0);
    pc::install(nullptr);
}

// Each channel draws r and then a bit, so four draws, left first. If r is above the current value
// the bit is added, otherwise it is subtracted. For example, with r0 = 200 and bit0 = 1, frame 1
// left is 145.
TEST_F(AudioTest, DebugSourceFollowsTheGenerator) {
    // Frame 1 from frame 0 = (144, 112) with steps 0: each channel draws r, then one bit.
    morvane_srand(5);
    const int r0 = morvane_rand() % 256;
    const int bit0 = morvane_rand() % 2;
    const int r1 = morvane_rand() % 256;
    const int bit1 = morvane_rand() % 2;
    // Reseeding makes debug_fill_block draw the same four values that were just read.
    morvane_srand(5);
    debug_fill_block();
    EXPECT_EQ(sample_block[2], 144 + (r0 > 144 ? bit0 : -bit0));
    EXPECT_EQ(sample_block[3], 112 + (r1 > 112 ? bit1 : -bit1));
}

TEST_F(AudioTest, DebugSourceBouncesOffTheEnds) {
    // Steps of ±200 overshoot the range, so frame 1 is clamped to 255 and 0; frame 2 is only
    // checked to stay within range.
    debug_steps[0] = 200;  // far beyond the top in one step
    debug_steps[1] = -200;
    debug_fill_block();
    EXPECT_EQ(sample_block[2], 255);
    EXPECT_EQ(sample_block[3], 0);
    EXPECT_LE(sample_block[4], 255);
    EXPECT_GE(sample_block[5], 0);
}

}  // namespace
