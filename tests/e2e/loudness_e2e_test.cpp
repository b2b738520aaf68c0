// End-to-end --loudness: the video's sound measured independently (ffmpeg's ebur128
// filter) is at the target within 0.5 LU, its true peak at or under -1 dBTP.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

struct Measured {
    double integrated = 0;
    double true_peak = 0;
};

Measured measure(const std::string& path) {
    const RunResult result =
        run_shell("ffmpeg -nostats -hide_banner -i '" + path +
                  "' -filter_complex ebur128=peak=true -f null - 2>&1 | tail -n 12");
    Measured measured;
    const std::size_t integrated = result.output.find("I:");
    const std::size_t peak = result.output.find("Peak:");
    if (integrated != std::string::npos) {
        measured.integrated = std::atof(result.output.c_str() + integrated + 2);
    }
    if (peak != std::string::npos) {
        measured.true_peak = std::atof(result.output.c_str() + peak + 5);
    }
    return measured;
}

// A quiet song with sharp peaks (the gain alone would take it over the ceiling) and a loud
// one, to -14 and -16 LUFS, in MP4 (AAC) and MKV (Opus).
TEST(LoudnessEndToEnd, TheSoundTrackReachesTheTargetUnderTheCeiling) {
    TempDirectory directory;
    const std::string dir = directory.str();
    ASSERT_EQ(run_shell("ffmpeg -v error -y -f lavfi -i "
                        "'aevalsrc=0.05*sin(2*PI*220*t)+0.9*lt(mod(t\\,0.5)\\,0.002):s=44100:d=8' "
                        "-ac 2 '" +
                        dir + "/quiet.wav'")
                  .exit_code,
              0);
    ASSERT_EQ(run_shell("ffmpeg -v error -y -f lavfi -i "
                        "'aevalsrc=0.8*sin(2*PI*330*t)*sin(2*PI*3*t):s=44100:d=8' -ac 2 '" +
                        dir + "/loud.wav'")
                  .exit_code,
              0);
    struct Case {
        const char* song;
        const char* video;
        double target;
    };
    for (const Case& test :
         {Case{"quiet.wav", "quiet.mp4", -14.0}, Case{"loud.wav", "loud.mkv", -16.0}}) {
        const RunResult result = run_morvane(
            dir, std::string("-L --headless --epoch=5 --no-vesa --from-first-picture --fps=10 "
                             "--record-size=320x240 --line=file:") +
                     test.song + " --loudness=" + std::to_string(test.target) +
                     " --record=" + test.video);
        ASSERT_EQ(result.exit_code, 0) << test.song;
        const Measured measured = measure(dir + "/" + test.video);
        EXPECT_NEAR(measured.integrated, test.target, 0.5) << test.song;
        EXPECT_LE(measured.true_peak, -1.0) << test.song;
    }
}

}  // namespace
