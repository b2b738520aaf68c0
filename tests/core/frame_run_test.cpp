// The frame run: keys, the quiet and beat rules, idle counters, and run length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audio/audio.h"
#include "config/settings.h"
#include "core/frame_run.h"
#include "core/random.h"
#include "core/state.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "pc/input/keyboard.h"
#include "support/machine_fixture.h"

namespace {

// What the scripted driver delivers, frame by frame: 'q' quiet, 'l' loud, 'b' beat.
std::string script;
// This indexes script, and once it passes the end every fetched block is quiet.
std::size_t script_position = 0;
int flames_run = 0, waves_run = 0, displays_run = 0;
int key_after_display = -1;  // push a key after this many displays

// Every kBlockFrames frame has two samples, both set to 128 plus or minus the amplitude, with the
// sign changing each frame. Amplitude 0 gives a flat block, 50 gives a loud one and 120 gives a
// beat.
void fill_block(int amplitude) {
    for (int k = 0; k < kBlockFrames * 2; ++k) {
        sample_block[k] = static_cast<std::int16_t>(128 + (((k / 2) & 1) ? amplitude : -amplitude));
    }
}

// Each call uses one script character and always reports one block fetched.
int scripted_fetch(int) {
    const char kind = script_position < script.size() ? script[script_position] : 'q';
    ++script_position;
    fill_block(kind == 'q' ? 0 : kind == 'l' ? 50 : 120);
    return 1;
}
void no_op() {}
int no_level(int) {
    return 0;
}
void no_set_level(int, int) {}
void no_input(int) {}

void count_flame() {
    ++flames_run;
}
void count_wave() {
    ++waves_run;
}
void count_display() {
    ++displays_run;
    // This pushes scan code 0x1E with 'a' inside the chosen display call, so the key arrives in
    // the middle of a frame.
    if (displays_run == key_after_display) {
        pc::machine().keyboard().push(0x1E, 'a');
    }
}

class FrameRunTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        script.clear();
        script_position = 0;
        flames_run = waves_run = displays_run = 0;
        key_after_display = -1;
        // Only the fetch slot delivers data. The other slots are no-ops or return 0.
        audio_driver =
            AudioDriver{no_op, no_op, scripted_fetch, no_level, no_set_level, no_level, no_input};
        flame_fn = count_flame;
        wave_fn = count_wave;
        display_fn = count_display;
        settings.mintime = 10;
        settings.randtime = 1;  // run length = mintime exactly
        settings.beatlevel = 220;
        settings.quiet = 0;
        settings.beatframes = 0;
    }
};

TEST_F(FrameRunTest, RunLengthIsMintimePlusRandomRemainder) {
    settings.randtime = 7;
    morvane_srand(1);
    // 41 % 7 = 6, so the run lasts 16 frames.
    const int expected = 41 % 7 + 10;  // first draw after state 1 is 41
    morvane_srand(1);
    // Each frame runs one display and one flame, so all three counts match the run length.
    run_frames();
    EXPECT_EQ(core.run_frames_done, expected);
    EXPECT_EQ(displays_run, expected);
    EXPECT_EQ(flames_run, expected);
}

TEST_F(FrameRunTest, KeyWaitingBeforeTheRunDrawsNothing) {
    // A key already waiting ends the run before its first frame.
    machine().keyboard().push(0x1E, 'a');
    run_frames();
    EXPECT_EQ(core.run_frames_done, 0);
    EXPECT_EQ(displays_run, 0);
}

TEST_F(FrameRunTest, KeyDuringTheRunEndsItAfterTheCurrentFrame) {
    // The key arrives during the third display, so that frame finishes and no fourth frame starts.
    key_after_display = 3;
    run_frames();
    EXPECT_EQ(core.run_frames_done, 3);
}

TEST_F(FrameRunTest, RunOfLengthZeroDrawsNothing) {
    // A randtime of 0 is treated as 1, which gives a length of 0 + r % 1 = 0.
    settings.mintime = 0;
    settings.randtime = 0;  // treated as 1
    run_frames();
    EXPECT_EQ(core.run_frames_done, 0);
}

TEST_F(FrameRunTest, ClearsTheHiddenRowsAtTheStart) {
    // Rows 200 to 203 of the 320-wide picture are filled with 77, and even a run of zero frames
    // clears them.
    std::memset(work_picture + 200 * 320, 77, 4 * 320);
    settings.mintime = 0;
    run_frames();
    EXPECT_TRUE(std::all_of(work_picture + 200 * 320, work_picture + kPictureSize,
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(FrameRunTest, QuietRuleArmsOnFirstSoundFrameAndEndsOnSecond) {
    settings.quiet = 3;
    script = "qqqqllllll";
    run_frames();
    // Four quiet frames (> 3), then the first loud frame arms, the second ends the run.
    EXPECT_EQ(core.run_frames_done, 6);
    // Both counters are zeroed when the quiet rule ends the run.
    EXPECT_EQ(core.quiet_seen, 0);
    EXPECT_EQ(core.silence_frames, 0);
}

TEST_F(FrameRunTest, QuietRuleOffNeverEndsARun) {
    settings.quiet = 0;
    script = "qqqqllllll";
    run_frames();
    EXPECT_EQ(core.run_frames_done, 10);
}

TEST_F(FrameRunTest, BeatRuleEndsTheRunAfterMoreThanBeatframesBeats) {
    settings.beatframes = 2;
    // Beats above beatframes end the run, so the third beat ends it on frame 3.
    script = "bbbbbbbbbb";
    run_frames();
    EXPECT_EQ(core.run_frames_done, 3);
    EXPECT_EQ(core.beat_count, 0);
}

TEST_F(FrameRunTest, BeatCountCarriesOverBetweenRuns) {
    // mintime 2 ends the first run after two beats and leaves beat_count at 2. The second run
    // counts on from there, so its second frame brings beat 4, which exceeds 3.
    settings.beatframes = 3;
    settings.mintime = 2;
    script = "bbbbbbbb";
    run_frames();
    EXPECT_EQ(core.run_frames_done, 2);
    EXPECT_EQ(core.beat_count, 2);
    run_frames();
    EXPECT_EQ(core.run_frames_done, 2);  // the fourth beat ends this run on its second frame
    EXPECT_EQ(core.beat_count, 0);
}

TEST_F(FrameRunTest, WaveRunsOnSoundOnly) {
    // Only the two 'l' frames run the wave, and the three 'q' frames count as silence.
    script = "qlqlq";
    settings.mintime = 5;
    run_frames();
    EXPECT_EQ(waves_run, 2);
    EXPECT_EQ(core.silence_frames, 3);
}

TEST_F(FrameRunTest, FlameSkipHoldsTheFlameBack) {
    // flame_skip counts down on each of the first four frames, so only six of the ten frames run a
    // flame.
    core.flame_skip = 4;
    run_frames();
    EXPECT_EQ(flames_run, 6);
    EXPECT_EQ(core.flame_skip, 0);
}

TEST_F(FrameRunTest, IdleCountersResetPast512WithNewMessageAndRow) {
    // With randtime 1 the first draw (41) adds 0, giving 513 quiet frames. When silence_frames
    // passes 512 it resets, and the next two draws give message 18467 % 20 = 7 and row 6334 % 80 =
    // 14.
    settings.mintime = 513;
    core.silence_frames = 0;
    morvane_srand(1);
    run_frames();  // draws the run length first, then idle_message and idle_row
    EXPECT_EQ(core.silence_frames, 0);
    EXPECT_EQ(core.idle_message, 18467 % 20);
    EXPECT_EQ(core.idle_row, 6334 % 80);
}

}  // namespace
