// The video a newcomer's first run renders without a display: Morvane drawing its own tune
// on the line input, with the tune as the video's sound track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

// Everything ffmpeg decodes of `path` with `options` (output format and stream choice).
std::string decode(const std::string& path, const std::string& options) {
    const std::string command = "ffmpeg -v error -i '" + path + "' " + options + " - 2>/dev/null";
    std::string bytes;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            bytes.append(chunk, got);
        }
        pclose(pipe);
    }
    return bytes;
}

TEST(DemoTuneEndToEnd, TheFirstVideoIsHeardAndMoves) {
    TempDirectory directory;
    const RunResult run = run_morvane(directory.str(),
                                      "-L --line=demo --headless --epoch=1000 --quit-after=8 "
                                      "--record=first.mkv --record-size=320x240");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string video = directory.str() + "/first.mkv";

    // The sound track over the last four seconds (the first ones hold the start-up screen):
    // as loud as a record, never at full scale.
    constexpr int kRate = 8000, kSeconds = 4;
    const std::string pcm = decode(video, "-map 0:a -ac 1 -ar 8000 -f s16le");
    ASSERT_GE(pcm.size(), 2u * kRate * kSeconds);
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::copy_n(pcm.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    const std::size_t first = samples.size() - kRate * kSeconds;
    double power = 0.0;
    int peak = 0;
    for (std::size_t n = first; n < samples.size(); ++n) {
        power += static_cast<double>(samples[n]) * samples[n];
        peak = std::max(peak, std::abs(int{samples[n]}));
    }
    const double loudness = 10.0 * std::log10(power / (kRate * kSeconds) / (32768.0 * 32768.0));
    EXPECT_GT(loudness, -20.0);
    EXPECT_LT(peak, 32767);

    // The picture moves with it: every frame of the last four seconds differs from the one
    // before.
    constexpr std::size_t kFrameBytes = 320 * 240, kFrames = 30 * kSeconds;
    const std::string frames = decode(video, "-map 0:v -f rawvideo -pix_fmt gray");
    ASSERT_GE(frames.size(), kFrameBytes * kFrames);
    int still = 0;
    for (std::size_t k = frames.size() / kFrameBytes - kFrames; k < frames.size() / kFrameBytes;
         ++k) {
        if (frames.compare(k * kFrameBytes, kFrameBytes, frames, (k - 1) * kFrameBytes,
                           kFrameBytes) == 0) {
            ++still;
        }
    }
    EXPECT_EQ(still, 0);
}

}  // namespace
