// The desktop entry's start (morvane --from-desktop %F), run for real: opened with audio
// files Morvane listens to them on the CD input; started from the menu, to the line input
// (the desktop's sound). The statistics screen (F10) names the input in use.
#include <gtest/gtest.h>

#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/tone_file.h"

namespace {

// The "Input Device" line of the statistics screen, or empty.
std::string input_device(const TempDirectory& directory) {
    for (const std::string& screen : screen_dumps(directory.str())) {
        const std::size_t at = screen.find("Input Device   = ");
        if (at != std::string::npos) {
            return screen.substr(at, screen.find('\n', at) - at);
        }
    }
    return {};
}

TEST(DesktopEntryEndToEnd, TheAlbumItWasOpenedWithElseTheDesktopsSound) {
    const struct {
        const char* files;
        const char* input;
    } cases[] = {
        {"", "Input Device   = Line"},            // from the menu
        {" song.wav", "Input Device   = CD"},     // "Open with Morvane"
        {" -- song.wav", "Input Device   = CD"},  // files after the end of the options
    };
    for (const auto& c : cases) {
        TempDirectory directory;
        directory.write("song.wav", tone_wav(8));
        const RunResult run = run_morvane(
            directory.str(), std::string("--headless --from-desktop --epoch=0 "
                                         "--screens=screens --keys=3:f10 --quit-after=5") +
                                 c.files);
        ASSERT_EQ(run.exit_code, 0) << c.files << run.output;
        EXPECT_EQ(input_device(directory), c.input) << c.files;
    }
}

}  // namespace
