// The real-time paths, end to end, each run by a script on a virtual X server and a
// PulseAudio null sink (see the scripts): live capture, the CD audio at the speakers, and
// the mixer screen's master volume on that path.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs tests/e2e/`script` on the morvane binary and keeps what it printed in `output`; its
// exit code 77 skips the test.
void run_live_script(const char* script, std::string& output) {
#ifdef MORVANE_SANITIZED
    GTEST_SKIP() << "a real-time test: the sanitized binary is too slow to keep up; the plain "
                    "build runs it";
#endif
    const std::string command = std::string("bash '") + MORVANE_TEST_DATA + "/../e2e/" + script +
                                "' '" MORVANE_BINARY "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77)
        GTEST_SKIP() << output;
    EXPECT_EQ(code, 0) << output;
}

TEST(LiveCapture, ToneThroughAPulseAudioMonitorIsDrawn) {
    std::string output;
    run_live_script("live_capture.sh", output);
}

TEST(CdSpeakers, ThePlayingDiscReachesAPulseAudioSink) {
    std::string output;
    run_live_script("cd_speakers.sh", output);
    std::printf("%s", output.c_str());
}

TEST(CdMixerLive, MasterDownMakesTheCdAudioQuieterAtTheSink) {
    std::string output;
    run_live_script("cd_mixer_live.sh", output);
}

}  // namespace
