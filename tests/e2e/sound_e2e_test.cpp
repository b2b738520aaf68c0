// End-to-end runs with real sound: the Sound Blaster driver on the virtual card, whose line
// input plays an audio file, headless on virtual time.
#include <gtest/gtest.h>

#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/tone_file.h"

namespace {

const char kCommon[] = "-L --headless --epoch=5 --no-vesa --quit-after=9 --fps=5 --record=out.y4m ";

TEST(SoundEndToEnd, ToneFileIsDrawnAndRunsRepeat) {
    TempDirectory directory;
    directory.write("a/tone.wav", tone_wav(10));
    directory.write("b/tone.wav", tone_wav(10));
    const std::string arguments = std::string(kCommon) + "--line=file:tone.wav";
    const RunResult first = run_morvane(directory.str() + "/a", arguments);
    const RunResult second = run_morvane(directory.str() + "/b", arguments);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_EQ(second.exit_code, 0);
    const std::string video = directory.read("a/out.y4m");
    ASSERT_GT(video.size(), 100000u);
    EXPECT_TRUE(video == directory.read("b/out.y4m")) << "two runs with the same input differ";
    // The last frames show a lively picture, not a black screen.
    EXPECT_GT(distinct_bytes(video.substr(video.size() - 300000)), 20);
}

TEST(SoundEndToEnd, SilenceDiffersFromTheTone) {
    TempDirectory directory;
    directory.write("tone/tone.wav", tone_wav(10));
    const RunResult tone =
        run_morvane(directory.str() + "/tone", std::string(kCommon) + "--line=file:tone.wav");
    const RunResult silence =
        run_morvane(directory.str() + "/silence", std::string(kCommon) + "--line=silence");
    ASSERT_EQ(tone.exit_code, 0);
    ASSERT_EQ(silence.exit_code, 0);
    const std::string tone_video = directory.read("tone/out.y4m");
    const std::string silent_video = directory.read("silence/out.y4m");
    ASSERT_EQ(tone_video.size(), silent_video.size());
    EXPECT_NE(tone_video, silent_video);
}

}  // namespace
