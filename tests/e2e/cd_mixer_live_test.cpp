// The mixer screen's master volume on the real speaker path, end to end (see
// cd_mixer_live.sh).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

TEST(CdMixerLive, MasterDownMakesTheCdAudioQuieterAtTheSink) {
#ifdef MORVANE_SANITIZED
    GTEST_SKIP() << "a real-time test: the sanitized binary is too slow to keep up; the plain "
                    "build runs it";
#endif
    // MORVANE_BINARY is a string literal joined to the one before it. Both paths are single-quoted
    // for the shell, and 2>&1 sends the script's errors into the same pipe.
    const std::string command = std::string("bash '") + MORVANE_TEST_DATA +
                                "/../e2e/cd_mixer_live.sh' '" MORVANE_BINARY "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    const int status = pclose(pipe);
    // A script ended by a signal yields -1 and fails the check. An exit code of 77 becomes a skip
    // that carries the script's output.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77) {
        GTEST_SKIP() << output;
    }
    EXPECT_EQ(code, 0) << output;
}
