// Set-up failures a user meets: each is one line on standard error that says what is wrong
// and what to do, and the exit code is 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace {

struct Outcome {
    int code = -1;
    std::string err;  // standard error
};

// Runs morvane in `directory` with `environment` (VAR=value words) and no display unless
// the environment names one.
Outcome run(const std::string& directory, const std::string& environment,
            const std::string& arguments) {
    const std::string command =
        "cd '" + directory + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
        environment + " timeout 60 '" MORVANE_BINARY "' " + arguments + " 2>&1 >/dev/null";
    Outcome outcome;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            outcome.err += buffer;
        }
        const int status = pclose(pipe);
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome;
}

int lines(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        count += c == '\n';
    }
    return count;
}

TEST(UserErrors, EachSaysWhatIsWrongAndWhatToDoOnOneLine) {
    TempDirectory directory;
    directory.write("blocked", "a file where a directory should be");
    directory.write("notes.txt", "not a sound");
    const struct {
        const char* environment;
        const char* arguments;
        const char* what;
        const char* to_do;
    } kCases[] = {
        {"", "-D", "no display", "--headless --record="},
        // libdbus, which SDL loads to reach a display, keeps allocations until the process
        // ends: no leak report for this case in sanitizer builds.
        {"DISPLAY=:97 LSAN_OPTIONS=detect_leaks=0", "-D",
         "cannot open a window on the display \":97\"", "--headless"},
        {"", "-L --headless --line=file:missing.wav", "cannot read missing.wav",
         "check the file name"},
        {"", "-L --headless --line=file:notes.txt", "notes.txt", "WAV, FLAC"},
        {"", "-D --headless --record=blocked/out.mp4", "--record: cannot create the directory",
         "choose a directory"},
        {"", "-D --headless --snap=1 --out=blocked/shots", "--out: cannot create the directory",
         "choose a directory"},
        {"", "-L --headless --line=monitor", "--line", "headless runs take file:"},
    };
    for (const auto& c : kCases) {
        const Outcome outcome = run(directory.str(), c.environment, c.arguments);
        EXPECT_EQ(outcome.code, 2) << c.arguments << "\n" << outcome.err;
        EXPECT_EQ(lines(outcome.err), 1) << c.arguments << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find(c.what), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(c.to_do), std::string::npos) << outcome.err;
    }
}

TEST(UserErrors, WithoutADisplayARunThatAskedForFilesRendersHeadless) {
    TempDirectory directory;
    const Outcome outcome = run(directory.str(), "", "-D -D --quit-after=2 --snap=1 --out=shots");
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("rendering headless"), std::string::npos) << outcome.err;
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "shots" / "snap-1.png"));
}

}  // namespace
