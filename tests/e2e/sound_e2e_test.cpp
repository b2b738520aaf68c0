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

// The share of lit pixels (luma above black) in the frames of a 640x480 Y4M video from
// frame `first` on.
double lit_share(const std::string& video, std::size_t first) {
    constexpr std::size_t kLuma = 640 * 480;
    constexpr std::size_t kFrame = kLuma * 3 / 2;
    std::size_t lit = 0, seen = 0;
    std::size_t at = video.find("FRAME\n");
    for (std::size_t frame = 0; at != std::string::npos && at + 6 + kFrame <= video.size();
         ++frame, at = video.find("FRAME\n", at + 6 + kFrame)) {
        if (frame < first) {
            continue;
        }
        for (std::size_t i = 0; i < kLuma; ++i) {
            lit += static_cast<unsigned char>(video[at + 6 + i]) > 24 ? 1 : 0;
        }
        seen += kLuma;
    }
    return seen == 0 ? 0.0 : static_cast<double>(lit) / static_cast<double>(seen);
}

// A song mastered at -26 dB draws little; with --auto-level the card hears it at a
// steady level, and much more of the picture is lit.
TEST(SoundEndToEnd, AutoLevelLightsUpAQuietSong) {
    TempDirectory directory;
    directory.write("plain/quiet.wav", song_like_wav(12, -26.0));
    directory.write("level/quiet.wav", song_like_wav(12, -26.0));
    // Random changes locked: both runs draw with the same effects.
    const std::string arguments = std::string(kCommon) + "-l --line=file:quiet.wav";
    const RunResult plain = run_morvane(directory.str() + "/plain", arguments);
    const RunResult level = run_morvane(directory.str() + "/level", arguments + " --auto-level");
    ASSERT_EQ(plain.exit_code, 0);
    ASSERT_EQ(level.exit_code, 0);
    // From 5 s on (the picture runs from about 2 s), at 5 frames a second.
    const double plain_lit = lit_share(directory.read("plain/out.y4m"), 25);
    const double level_lit = lit_share(directory.read("level/out.y4m"), 25);
    EXPECT_GT(level_lit, 1.5 * plain_lit) << "lit " << plain_lit << " without, " << level_lit;
}

}  // namespace
