// End-to-end runs with audio files the program must size and decode itself: tracker
// modules and files whose header states a length they do not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/module_fixture.h"
#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/tone_file.h"

namespace {

// The card samples the line input (-L); a render into a video with sound plans its length
// from the line input's file.
const char kRender[] =
    "-L --headless --epoch=5 --no-vesa --fps=10 --record=out.mp4 --record-size=64x48 ";

// The length of a video file in seconds, by ffprobe; -1 when it cannot be read.
double video_seconds(const std::string& path) {
    const std::string command =
        "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    pclose(pipe);
    return seconds;
}

TEST(AudioFilesEndToEnd, RendersOfAModuleAndOfACutOffFileEndWithTheirSound) {
    TempDirectory directory;
    directory.write("mod/song.mod", tracker_module(32));  // 3.84 s
    directory.write("ogg/cut.ogg",
                    read_file(std::string(MORVANE_TEST_DATA) + "/audio/truncated-vorbis.ogg"));
    directory.write("wav/tone.wav", tone_wav(3));
    // No --quit-after: each render plans the length of its line input. The start-up screen
    // comes first, as long in each.
    const RunResult wav =
        run_morvane(directory.str() + "/wav", kRender + std::string("--line=file:tone.wav"));
    const RunResult mod =
        run_morvane(directory.str() + "/mod", kRender + std::string("--line=file:song.mod"));
    const RunResult ogg =
        run_morvane(directory.str() + "/ogg", kRender + std::string("--line=file:cut.ogg"));
    ASSERT_EQ(wav.exit_code, 0);
    ASSERT_EQ(mod.exit_code, 0);
    ASSERT_EQ(ogg.exit_code, 0);
    const double start_up = video_seconds(directory.str() + "/wav/out.mp4") - 3.0;
    EXPECT_GT(start_up, 0.0);
    EXPECT_NEAR(video_seconds(directory.str() + "/mod/out.mp4") - start_up, 3.84, 0.25);
    EXPECT_NEAR(video_seconds(directory.str() + "/ogg/out.mp4") - start_up, 1.66, 0.25);
}

TEST(AudioFilesEndToEnd, AModuleIsACdTrack) {
    // The picture at 5 s of a module playing from the disc, against the disc left waiting.
    TempDirectory directory;
    auto picture_at_five_seconds = [&](const std::string& dir, const std::string& options) {
        directory.write(dir + "/song.mod", tracker_module(64));  // 7.68 s
        directory.write(dir + "/idle.txt", std::string(19, '\n'));
        const RunResult result = run_morvane(
            directory.str() + "/" + dir,
            "--headless --epoch=5 --no-vesa --quit-after=6 --fps=2 --record=out.y4m -q idle.txt " +
                options + " song.mod");
        EXPECT_EQ(result.exit_code, 0) << result.output;
        const std::string video = directory.read(dir + "/out.y4m");
        constexpr std::size_t kLuma = 640 * 480, kFrame = 6 + kLuma * 3 / 2;
        const std::size_t frame = video.find('\n') + 1 + 10 * kFrame;
        return video.size() < frame + kFrame ? std::string() : video.substr(frame + 6, kLuma);
    };
    const std::string playing = picture_at_five_seconds("playing", "");
    const std::string waiting = picture_at_five_seconds("waiting", "--no-autoplay");
    ASSERT_FALSE(playing.empty());
    ASSERT_FALSE(waiting.empty());
    EXPECT_GT(distinct_bytes(playing), 10) << "the module draws nothing";
    EXPECT_LT(distinct_bytes(waiting), 5);
}

}  // namespace
