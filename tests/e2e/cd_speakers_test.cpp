// The CD drive's audio through SDL audio output to a PulseAudio sink (see cd_speakers.sh).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

TEST(CdSpeakers, ThePlayingDiscReachesAPulseAudioSink) {
#ifdef MORVANE_SANITIZED
    GTEST_SKIP() << "a real-time test: the sanitized binary is too slow to keep up; the plain "
                    "build runs it";
#endif
    // 2>&1 makes the script's errors part of the captured output, so a failure or skip message
    // carries them.
    const std::string command = std::string("bash '") + MORVANE_TEST_DATA +
                                "/../e2e/cd_speakers.sh' '" MORVANE_BINARY "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    const int status = pclose(pipe);
    // If a signal ends the script, the code is -1, and 77 becomes a skip.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77)
        GTEST_SKIP() << output;
    EXPECT_EQ(code, 0) << output;
    // The script's output is printed even on success, so its report shows in the test log.
    std::printf("%s", output.c_str());
}
