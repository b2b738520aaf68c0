// End-to-end runs of the CD player and mixer screen: the real morvane binary, headless,
// opened with the C key and worked with scripted keys and mouse clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

// The dumps of the CD screen, in order.
std::vector<std::string> cd_screens(const TempDirectory& directory) {
    std::vector<std::string> found;
    for (std::string& text : screen_dumps(directory.path().string())) {
        if (text.find("CD Player and Mixer") != std::string::npos)
            found.push_back(std::move(text));
    }
    return found;
}

// The width of a PNG file (its IHDR), 0 when there is no such file.
int png_width(const TempDirectory& directory, const std::string& name) {
    if (!std::filesystem::exists(directory.path() / name)) {
        return 0;
    }
    const std::string png = directory.read(name);
    if (png.size() < 24) {
        return 0;
    }
    int width = 0;
    for (int i = 16; i < 20; ++i) {
        width = width * 256 + static_cast<unsigned char>(png[i]);
    }
    return width;
}

// Line `row` of a dump.
std::string line(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int i = 0; i < row; ++i) {
        at = screen.find('\n', at) + 1;
    }
    return screen.substr(at, screen.find('\n', at) - at);
}

TEST(CdScreenEndToEnd, MouseClicksChangeTheMixerAndExitLeaves) {
    TempDirectory directory;
    // C at 3 s; treble up clicked twice (cell 62,13), a key to dump the screen, then a click
    // on Exit (cell 72,3); the run goes on in graphics mode until it is ended.
    const RunResult run = run_morvane(
        directory.str(),
        "--headless --epoch=0 --no-vesa --screens=screens --snap=3.4,4.5 --quit-after=7 "
        "--keys=3:c,3.9:x "
        "--mouse=3.5:500,108,click,3.7:500,108,click,4.2:580,28,click");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::vector<std::string> screens = cd_screens(directory);
    ASSERT_GE(screens.size(), 2u);
    const std::string before = line(screens.front(), 14);
    const std::string after = line(screens.back(), 14);
    EXPECT_NE(before, after);
    EXPECT_NE(line(screens.front(), 5).find("Up/Down: Move Cursor   Enter: Select  Esc: Exit"),
              std::string::npos);
    // The click on Exit left the screen before any Enter would have been typed: text mode
    // (640 wide) at 3.4 s, mode 13h (320 wide) at 4.5 s.
    EXPECT_EQ(png_width(directory, "snap-3.4.png"), 640);
    EXPECT_EQ(png_width(directory, "snap-4.5.png"), 320);
}

}  // namespace
