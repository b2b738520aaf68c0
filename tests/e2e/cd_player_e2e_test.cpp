// End-to-end runs of the CD player on a generated three-track disc: the real morvane
// binary, headless, with the screen worked by scripted mouse clicks; the track and time in
// the big digits are read back from the text-screen dumps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/display/text_screen.h"
#include "screens/packed_screens.h"
#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

// A 16-bit mono WAV file of a steady tone.
std::string tone_wav(double hz, int seconds) {
    return ::tone_wav(22050, 1, seconds, hz, 20000.0 / 32767.0);
}

// The cells of one dumped row, one UTF-8 character each, padded to 80.
std::vector<std::string> row_cells(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int i = 0; i < row && at != std::string::npos; ++i) {
        at = screen.find('\n', at);
        at = at == std::string::npos ? at : at + 1;
    }
    std::vector<std::string> cells;
    if (at != std::string::npos) {
        const std::string line = screen.substr(at, screen.find('\n', at) - at);
        for (std::size_t i = 0; i < line.size();) {
            std::size_t length = 1;
            while (i + length < line.size() && (line[i + length] & 0xC0) == 0x80) {
                ++length;
            }
            cells.push_back(line.substr(i, length));
            i += length;
        }
    }
    cells.resize(80, " ");
    return cells;
}

// Whether the big-text picture (rows 17-19 from `column`) is on the dumped screen.
template <int Width>
bool shows(const std::string& screen, int column, const std::uint8_t (&picture)[3][Width]) {
    for (int y = 0; y < 3; ++y) {
        const std::vector<std::string> cells = row_cells(screen, 17 + y);
        for (int x = 0; x < Width; ++x) {
            const std::string want =
                picture[y][x] == ' ' ? " " : host::cp437_to_utf8(picture[y][x]);
            if (cells[static_cast<std::size_t>(column + x)] != want) {
                return false;
            }
        }
    }
    return true;
}

// The two big digits at `column` and `column + 5`, or -1.
int big_number(const std::string& screen, int column) {
    int value = 0;
    for (const int at : {column, column + 5}) {
        int found = -1;
        for (int digit = 0; digit < 10 && found < 0; ++digit) {
            if (shows(screen, at, cd_big_digits[digit])) {
                found = digit;
            }
        }
        if (found < 0) {
            return -1;
        }
        value = value * 10 + found;
    }
    return value;
}

struct Display {
    int track, minute, second;
};

Display display_of(const std::string& screen) {
    return {big_number(screen, 47), big_number(screen, 58), big_number(screen, 68)};
}

// The dumps of the CD screen, in order.
std::vector<std::string> cd_screens(const TempDirectory& directory) {
    std::vector<std::string> found;
    for (std::string& text : screen_dumps(directory.path().string())) {
        if (text.find("CD Player and Mixer") != std::string::npos)
            found.push_back(std::move(text));
    }
    return found;
}

// A click on the text cell (column, row) at `seconds`.
std::string click(double seconds, int column, int row) {
    char text[64];
    std::snprintf(text, sizeof text, "%g:%d,%d,click", seconds, column * 8 + 4, row * 8 + 4);
    return text;
}

TEST(CdPlayerEndToEnd, TrackButtonsAndPlayerButtonsMoveThePlay) {
    TempDirectory directory;
    directory.write("1.wav", tone_wav(440, 20));
    directory.write("2.wav", tone_wav(660, 20));
    directory.write("3.wav", tone_wav(880, 20));
    // Each action is followed by a key 0.4 s later, whose wait dumps the screen; keys every
    // 0.8 s keep the headless host from typing Enter.
    const std::string mouse = click(4.2, 53, 21) + "," +   // track 3
                              click(5.0, 13, 18) + "," +   // N within 3 s: track 2
                              click(9.0, 13, 18) + "," +   // N later: track 2 again
                              click(9.6, 19, 18) + "," +   // O: track 3
                              click(10.2, 30, 18) + "," +  // Q: 15 s on
                              click(10.8, 25, 18) + "," +  // P: 15 s back
                              click(11.4, 38, 18);         // R: stop
    const std::string keys =
        "3:c,4:x,4.6:x,5.4:x,6.2:x,7:x,7.8:x,8.6:x,9.4:x,10:x,10.6:x,11.2:x,11.8:x,12.2:esc";
    const RunResult run =
        run_morvane(directory.str(),
                    "-c 2 --headless --epoch=0 --no-vesa --screens=screens --quit-after=14 "
                    "--keys=" +
                        keys + " --mouse=" + mouse + " 1.wav 2.wav 3.wav");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::vector<std::string> screens = cd_screens(directory);
    ASSERT_GE(screens.size(), 11u);
    // Opening: track 2 from -c 2, running.
    const Display opened = display_of(screens[0]);
    const Display later = display_of(screens[1]);
    EXPECT_EQ(opened.track, 2) << screens[0];
    EXPECT_EQ(opened.minute, 0);
    EXPECT_EQ(later.track, 2);
    EXPECT_GT(later.second, opened.second) << screens[1];
    const struct {
        int screen, track, lowest_second, highest_second;
    } expected[] = {
        {2, 3, 0, 0},     // the track 3 button
        {3, 2, 0, 0},     // N 0.8 s into track 3
        {8, 2, 0, 0},     // N 4 s into track 2 restarts it
        {9, 3, 0, 0},     // O
        {10, 3, 15, 16},  // Q
        {11, 3, 0, 2},    // P
    };
    for (const auto& e : expected) {
        const Display shown = display_of(screens[static_cast<std::size_t>(e.screen)]);
        EXPECT_EQ(shown.track, e.track) << "dump " << e.screen << "\n" << screens[e.screen];
        EXPECT_EQ(shown.minute, 0) << "dump " << e.screen;
        EXPECT_GE(shown.second, e.lowest_second) << "dump " << e.screen;
        EXPECT_LE(shown.second, e.highest_second) << "dump " << e.screen;
    }
    EXPECT_TRUE(shows(screens[12], 47, cd_captions[1])) << screens[12];
    // Track labels: 1 to 3 only.
    const std::vector<std::string> labels = row_cells(screens[0], 21);
    EXPECT_EQ(labels[48], "1");
    EXPECT_EQ(labels[54], "3");
    EXPECT_EQ(labels[57], " ");
}

}  // namespace

TEST(CdPlayerEndToEnd, ALongDiscShowsTwentyLabelsTheCountAndTakesATypedTrack) {
    TempDirectory directory;
    std::string files;
    for (int track = 1; track <= 25; ++track) {
        const std::string name = "t" + std::to_string(100 + track) + ".wav";
        directory.write(name, tone_wav(200 + 20 * track, 4));
        files += " " + name;
    }
    const std::string mouse = click(3.5, 59, 21) + "," +  // track 5
                              click(4.5, 13, 18) + "," +  // N 1 s into track 5: track 4
                              click(6.0, 44, 22);         // track entry
    const std::string keys = "3:c,3.9:x,4.9:x,5.6:x,6.3:1,6.6:2,6.9:3,7.2:enter,7.6:x,8:esc";
    const RunResult run = run_morvane(directory.str(),
                                      "--headless --epoch=0 --no-vesa --screens=screens "
                                      "--quit-after=10 --keys=" +
                                          keys + " --mouse=" + mouse + files);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::vector<std::string> screens = cd_screens(directory);
    ASSERT_GE(screens.size(), 9u);
    const std::vector<std::string> upper = row_cells(screens[0], 21);
    const std::vector<std::string> lower = row_cells(screens[0], 23);
    for (int i = 0; i < 10; ++i) {
        char top[3];
        std::snprintf(top, sizeof top, "%2d", i + 1);
        EXPECT_EQ(upper[47 + 3 * i] + upper[48 + 3 * i], top);
        EXPECT_EQ(lower[47 + 3 * i] + lower[48 + 3 * i], std::to_string(i + 11));
    }
    const std::vector<std::string> count = row_cells(screens[0], 22);
    EXPECT_EQ(count[77] + count[78], "25") << screens[0];
    EXPECT_EQ(display_of(screens[1]).track, 5) << screens[1];
    EXPECT_EQ(display_of(screens[2]).track, 4) << screens[2];
    // Track entry: 1, 2, 3 leaves 23; Enter plays it.
    EXPECT_EQ(big_number(screens[6], 47), 23) << screens[6];
    EXPECT_EQ(display_of(screens[8]).track, 23) << screens[8];
}

TEST(CdPlayerEndToEnd, AnEmptyDriveShowsNoDiscAndNoLabels) {
    TempDirectory directory;
    const RunResult run = run_morvane(directory.str(),
                                      "--headless --epoch=0 --no-vesa --screens=screens "
                                      "--quit-after=6 --keys=3:c,3.5:x,4:esc");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::vector<std::string> screens = cd_screens(directory);
    ASSERT_GE(screens.size(), 2u);
    EXPECT_TRUE(shows(screens[1], 47, cd_captions[2])) << screens[1];
    const std::vector<std::string> labels = row_cells(screens[1], 21);
    EXPECT_EQ(labels[47] + labels[48], "  ");
}
