// The flash check and guard on real renders: every render ends with the check's line; the
// guard leaves a passing render byte for byte as it was, and keeps a flashing one under the
// limit without changing what Morvane does.
#include <gtest/gtest.h>

#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

struct Render {
    int exit_code = -1;
    std::string errors;  // standard error
    std::string screen;  // standard output: the final text screen
};

Render render(const TempDirectory& directory, const std::string& arguments) {
    const RunResult run = run_shell("cd '" + directory.str() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "
                                    "timeout 120 '" MORVANE_BINARY "' --headless --epoch=1 " +
                                    arguments + " 2>&1 >screen.txt; echo \"exit $?\"");
    Render result;
    const std::size_t exit_line = run.output.rfind("exit ");
    if (exit_line != std::string::npos) {
        result.exit_code = std::stoi(run.output.substr(exit_line + 5));
        result.errors = run.output.substr(0, exit_line);
    }
    result.screen = directory.read("screen.txt");
    return result;
}

TEST(FlashRender, APassingRenderSaysSoAndTheGuardLeavesItAsItWas) {
    TempDirectory directory;
    const Render plain = render(
        directory,
        "-D --quit-after=5 --record-size=320x240 --record=plain.y4m --flash-report=plain.json");
    const Render guarded = render(
        directory, "-D --quit-after=5 --record-size=320x240 --record=guarded.y4m --flash-guard");
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_NE(plain.errors.find("morvane: flash check: passes"), std::string::npos) << plain.errors;
    EXPECT_NE(guarded.errors.find("; the flash guard changed 0 pictures"), std::string::npos)
        << guarded.errors;
    const std::string video = directory.read("plain.y4m");
    ASSERT_GT(video.size(), 1000000u);
    EXPECT_TRUE(video == directory.read("guarded.y4m"));
    const std::string report = directory.read("plain.json");
    EXPECT_NE(report.find("\"passes\": true"), std::string::npos) << report;
    EXPECT_NE(report.find("{\"second\": 4, "), std::string::npos) << report;
}

TEST(FlashRender, TheGuardKeepsAFlashingRenderUnderTheLimitAndMorvaneAsItWas) {
    TempDirectory directory;
    // Beat-driven changes on Morvane's own tune flash many times a second.
    const std::string flashing = "-L --line=demo -b 2 -B 10 --quit-after=8";
    const Render plain = render(directory, flashing + " --record-size=320x240 --record=plain.y4m");
    const Render guarded =
        render(directory, flashing + " --record-size=320x240 --record=guarded.y4m --flash-guard");
    // Information, not an error: the exit code stays.
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(guarded.exit_code, 0);
    EXPECT_NE(plain.errors.find("seconds hold more than three flashes"), std::string::npos)
        << plain.errors;
    EXPECT_NE(plain.errors.find("--flash-guard keeps the picture under the limit"),
              std::string::npos);
    EXPECT_NE(guarded.errors.find("morvane: flash check: passes"), std::string::npos)
        << guarded.errors;
    // Morvane ran the same: the same closing screen, as many frames; other pictures.
    EXPECT_EQ(plain.screen, guarded.screen);
    const std::string video = directory.read("plain.y4m");
    const std::string guarded_video = directory.read("guarded.y4m");
    EXPECT_EQ(video.size(), guarded_video.size());
    EXPECT_FALSE(video == guarded_video);
}

TEST(FlashRender, AReportThatCannotBeWrittenIsRefusedAtStart) {
    TempDirectory directory;
    directory.write("file", "x");
    const Render run = render(directory, "-D --quit-after=1 --flash-report=file/report.json");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.errors.find("--flash-report: "), std::string::npos) << run.errors;
}

}  // namespace
