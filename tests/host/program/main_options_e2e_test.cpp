// The morvane binary's own options: --help, --version and bad host option values.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "host/program/usage_request.h"
#include "support/temp_directory.h"
#include "support/tone_file.h"

namespace {

struct Outcome {
    int code;
    std::string out;
};

// `prefix` may change directory or set the environment for the run.
Outcome run_morvane(const std::string& arguments, const std::string& prefix = {}) {
    Outcome result{-1, {}};
    const std::string command = prefix + std::string(MORVANE_BINARY) + " " + arguments + " 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            result.out += buffer;
        }
        const int status = pclose(pipe);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

TEST(MainOptions, HelpVersionAndBadValues) {
    const Outcome help = run_morvane("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_NE(help.out.find("-D, -x"), std::string::npos);

    const Outcome version = run_morvane("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "Morvane 5.3\n");

    const Outcome bad = run_morvane("--headless --fps=0");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find("--fps"), std::string::npos);

    const Outcome floppy = run_morvane("--headless --sb=D2");
    EXPECT_EQ(floppy.code, 2);
    EXPECT_NE(floppy.out.find("DMA D0, D1 or D3"), std::string::npos);
}

// One line naming the nearest option, exit code 2, and nothing started.
TEST(MainOptions, UnknownOptionIsOneClearLine) {
    const Outcome misspelt = run_morvane("--hedless -L");
    EXPECT_EQ(misspelt.code, 2);
    EXPECT_EQ(misspelt.out, "morvane: unknown option --hedless (did you mean --headless?)\n");
}

// -h ends in Morvane's usage lines and where the real help is, without trying a window: the
// display named here does not exist, and a window run would stop on it with exit code 2.
TEST(MainOptions, UsageLinesPointToTheHelpAndOpenNoWindow) {
    const TempDirectory directory;
    const Outcome usage =
        run_morvane("-h", "cd '" + directory.str() + "' && DISPLAY=:4242 WAYLAND_DISPLAY= ");
    EXPECT_EQ(usage.code, 1);
    const std::string lines =
        "Morvane: Command line options\n"
        "Please read Morvane.DOC for a complete list of commands\n";
    const std::size_t at = usage.out.find(lines);
    ASSERT_NE(at, std::string::npos) << usage.out;
    EXPECT_EQ(usage.out.substr(at + lines.size()), host::kUsagePointer);
}

// A real file named like an option reaches the CD drive after a bare "--".
TEST(MainOptions, FileNamedLikeAnOptionAfterDoubleDash) {
    const TempDirectory directory;
    directory.write("--hedless.wav", tone_wav(1));
    const std::string in = "cd '" + directory.str() + "' && ";
    // The drive takes it: --no-cdrom leaves it no drive, which proves it is the disc.
    const Outcome disc = run_morvane("--headless --no-cdrom -- --hedless.wav", in);
    EXPECT_EQ(disc.code, 2);
    EXPECT_NE(disc.out.find("--no-cdrom leaves no CD drive for the disc"), std::string::npos)
        << disc.out;
    const Outcome played = run_morvane("--headless --quit-after=0.5 -D -D -- --hedless.wav", in);
    EXPECT_EQ(played.code, 0) << played.out;
}

}  // namespace
