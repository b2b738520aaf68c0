// The morvane binary's own options: --help, --version and bad host option values.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int code;
    std::string out;
};

Outcome run_morvane(const std::string& arguments) {
    Outcome result{-1, {}};
    const std::string command = std::string(MORVANE_BINARY) + " " + arguments + " 2>&1";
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

}  // namespace
