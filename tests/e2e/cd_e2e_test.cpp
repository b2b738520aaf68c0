// End-to-end runs of the CD drive, headless on virtual time: a disc of three tone files
// of different pitch is drawn through the card's CD input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

// Options shared by each run of last_picture: the run records 2 frames a second and stops at 7 s.
// The trailing space lets the caller's options follow directly.
const char kCommon[] = "--headless --epoch=5 --no-vesa --quit-after=7 --fps=2 --record=out.y4m ";

// Writes the three-track disc into `dir`: 4 s each at 220, 880 and 3000 Hz.
void write_disc(const TempDirectory& directory, const std::string& dir) {
    directory.write(dir + "/1.wav", tone_wav(44100, 2, 4.0, 220.0));
    directory.write(dir + "/2.wav", tone_wav(44100, 2, 4.0, 880.0));
    // Track 3 differs in format too: 22050 Hz mono, where tracks 1 and 2 are 44100 Hz stereo.
    directory.write(dir + "/3.wav", tone_wav(22050, 1, 4.0, 3000.0));
}

// The luma plane of the video frame at 5 s of a run with `options` on the disc.
std::string last_picture(const TempDirectory& directory, const std::string& dir,
                         const std::string& options) {
    const RunResult result = run_morvane(directory.str() + "/" + dir,
                                         std::string(kCommon) + options + " 1.wav 2.wav 3.wav");
    EXPECT_EQ(result.exit_code, 0) << options << "\n" << result.output;
    const std::string video = directory.read(dir + "/out.y4m");
    // In the YUV4MPEG2 layout each frame is a 6-byte "FRAME\n" line, the 640x480 luma plane and
    // two quarter-size chroma planes: 6 + 307200 * 3 / 2 = 460806 bytes. At 2 frames a second,
    // frame 10 starts at 5 s.
    constexpr std::size_t kLuma = 640 * 480, kFrame = 6 + kLuma * 3 / 2, kAtFiveSeconds = 10;
    // The stream header runs to the first newline, and frame 10 starts 10 * 460806 = 4608060 bytes
    // after it.
    const std::size_t frame = video.find('\n') + 1 + kAtFiveSeconds * kFrame;
    // A recording too short to hold frame 10, or a frame whose marker line is not bare, gives an
    // empty picture, which callers check for.
    if (video.size() < frame + kFrame || video.compare(frame, 6, "FRAME\n") != 0)
        return {};
    return video.substr(frame + 6, kLuma);
}

// How far apart two pictures are: the sum of the luma differences.
long difference(const std::string& a, const std::string& b) {
    long sum = 0;
    // Only the common length is compared, and the largest possible sum, 255 * 307200 = 78336000,
    // fits a long.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) -
                        static_cast<int>(static_cast<unsigned char>(b[i])));
    return sum;
}

// Counts how many of the 256 byte values occur. The tests take more than 20 as a picture that
// draws something and fewer than 5 as one that draws nothing.
int distinct_bytes(const std::string& data) {
    bool seen[256] = {};
    int count = 0;
    for (const char c : data) {
        if (!seen[static_cast<unsigned char>(c)]) {
            seen[static_cast<unsigned char>(c)] = true;
            ++count;
        }
    }
    return count;
}

TEST(CdEndToEnd, TheChosenTrackIsDrawn) {
    TempDirectory directory;
    // Each run gets its own directory because every run records to out.y4m in its working
    // directory.
    for (const char* dir : {"one", "two", "two-again"})
        write_disc(directory, dir);
    const std::string one = last_picture(directory, "one", "-c 1");
    const std::string two = last_picture(directory, "two", "-c 2");
    // A second run of the same disc and track, compared byte for byte below, checks that runs on
    // virtual time repeat exactly.
    const std::string two_again = last_picture(directory, "two-again", "-c 2");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_GT(distinct_bytes(one), 20) << "track 1 draws nothing";
    EXPECT_GT(distinct_bytes(two), 20) << "track 2 draws nothing";
    // Over 307200 luma bytes, 1000000 is an average of about 3.3 levels a pixel.
    EXPECT_GT(difference(one, two), 1'000'000) << "track 2's tone is drawn like track 1's";
    EXPECT_TRUE(two == two_again) << "two runs of the same disc differ";
}

TEST(CdEndToEnd, AnAlbumPlaysFromTrackOneByItself) {
    // Track 1 a tone, track 2 silence; no idle messages on the silent picture.
    TempDirectory directory;
    for (const char* dir : {"album", "second", "waiting"}) {
        directory.write(std::string(dir) + "/1.wav", tone_wav(44100, 2, 8.0, 440.0));
        // Tracks 2 and 3 pass 0.0 as the last argument of tone_wav, which gives the silence the
        // test expects from track 2.
        directory.write(std::string(dir) + "/2.wav", tone_wav(44100, 2, 8.0, 440.0, 0.0));
        directory.write(std::string(dir) + "/3.wav", tone_wav(44100, 2, 1.0, 440.0, 0.0));
        directory.write(std::string(dir) + "/idle.txt", std::string(19, '\n'));
    }
    const std::string album = last_picture(directory, "album", "-q idle.txt");
    const std::string second = last_picture(directory, "second", "-q idle.txt -c 2");
    const std::string waiting = last_picture(directory, "waiting", "-q idle.txt --no-autoplay");
    ASSERT_FALSE(album.empty());
    EXPECT_GT(distinct_bytes(album), 20) << "the album does not play track 1";
    EXPECT_LT(distinct_bytes(second), 5) << "silent track 2 draws";
    EXPECT_LT(distinct_bytes(waiting), 5) << "a disc left waiting plays";
}

TEST(CdEndToEnd, BadDiscsStopBeforeAnythingStarts) {
    TempDirectory directory;
    write_disc(directory, "d");
    directory.write("d/bad.flac", "not audio at all");
    directory.write("d/huge-rate.wav",
                    read_file(std::string(MORVANE_TEST_DATA) + "/audio/huge-rate.wav"));
    // A named pipe with a .wav name, which the run must refuse at start like the other bad inputs.
    ASSERT_EQ(mkfifo((directory.str() + "/d/pipe.wav").c_str(), 0600), 0);
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += " 1.wav";
    const struct {
        std::string arguments;
    } kCases[] = {
        {"1.wav bad.flac"},           {hundred},
        {"--no-cdrom 1.wav"},         {"--cd=missing 1.wav"},
        {"--cd=nowhere.m3u"},         {"1.wav pipe.wav"},
        {"1.wav huge-rate.wav"},      {"--line=file:huge-rate.wav"},
        {"--mic=file:huge-rate.wav"},
    };
    for (const auto& c : kCases) {
        const RunResult result =
            run_morvane(directory.str() + "/d", "--headless --quit-after=1 " + c.arguments);
        EXPECT_EQ(result.exit_code, 2) << c.arguments;
        EXPECT_EQ(result.output, "") << c.arguments;  // no closing screen: nothing ran
    }
}

}  // namespace
