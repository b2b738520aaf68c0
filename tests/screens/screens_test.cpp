// The start-up, help, statistics, credits and closing screens as they appear in text memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/state.h"
#include "effects/effect_table.h"
#include "pc/machine/clock.h"
#include "pc/input/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"
#include "screens/help_screen.h"
#include "screens/packed_screens.h"
#include "screens/screens.h"
#include "screens/startup_panel.h"
#include "support/screens_fixture.h"

namespace {

// Text attributes the screens are expected to use. Labels are checked against kGreen in the low
// (foreground) nibble only, while kWhite and kGrey are compared to the whole byte, so those checks
// also require a black background.
constexpr std::uint8_t kGreen = 0x02;
constexpr std::uint8_t kWhite = 0x0F;
constexpr std::uint8_t kGrey = 0x07;

// A text expected at a zero-based column and row of the 80 by 25 text screen, compared cell by
// cell from that position.
struct Label {
    int column;
    int row;
    const char* text;
};

// Each test starts from a freshly set text mode after the base fixture's set-up, so no cells or
// attributes are left over from an earlier test.
class ScreensTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        bios_set_mode(0x03);
    }
};

TEST_F(ScreensTest, StartupPanelHasItsLabelsAndDotFields) {
    show_startup_screen();
    // Rows 16 and 17 hold the hardware labels side by side, and rows 18 to 20 hold the three file
    // counters.
    const Label labels[] = {
        {0, 16, "Mouse    : "}, {15, 16, "Memory: "},   {37, 16, "CPU: "},
        {49, 16, "VESA VGA: "}, {0, 17, "SoundCard: "}, {19, 17, "IO: "},
        {28, 17, "DMA: "},      {37, 17, "IRQ: "},      {0, 18, "PCX Files: "},
        {0, 19, "MAP Files: "}, {0, 20, "TAB Files: "},
    };
    for (const Label& label : labels) {
        expect_text(label.column, label.row, label.text);
        EXPECT_EQ(attribute_at(label.column, label.row) & 0x0F, kGreen) << label.text;
    }
    // A row of dots where a detected value is printed later; width is the number of dots, and so
    // the widest value the field holds.
    struct Field {
        ScreenPosition at;
        int width;
    };
    const Field fields[] = {{kMouseField, 1}, {kMemoryField, 6},    {kCpuField, 5},
                            {kVesaField, 1},  {kSoundCardField, 6}, {kPortField, 3},
                            {kDmaField, 2},   {kIrqField, 2},       {kPcxField, 12},
                            {kMapField, 12},  {kTabField, 12}};
    for (const Field& field : fields) {
        expect_text(field.at.column, field.at.row, std::string(field.width, '.'));
        EXPECT_EQ(attribute_at(field.at.column, field.at.row), kWhite);
        // Checking both the first and the last cell catches an attribute run that stops short of
        // the field's end. For example, the six-dot memory field is checked at its start column
        // and five columns further on.
        EXPECT_EQ(attribute_at(field.at.column + field.width - 1, field.at.row), kWhite);
    }
    EXPECT_EQ(text_row(15).find("Initialisation"), 33u);
    EXPECT_NE(text_row(6).find("\xDB\xDB"), std::string::npos);  // the logo in the title box
    // These two cells are opposite corners of the title box, so the box spans columns 0 to 79 and
    // rows 0 to 14, above the Initialisation heading on row 15.
    EXPECT_EQ(character_at(0, 0), 0xC9);
    EXPECT_EQ(character_at(79, 14), 0xBC);
    // The panel leaves the cursor at the start of row 23, so console output after it begins there.
    EXPECT_EQ(cursor_column(), 0);
    EXPECT_EQ(cursor_row(), 23);
}

TEST_F(ScreensTest, StartupValuesTakeTheColoursOfTheirFields) {
    show_startup_screen();
    // Values are written through the console over the dot fields. The test checks that they show
    // in the field's colour rather than in some default.
    text_goto(kMemoryField.column, kMemoryField.row);
    cprintf("%06ld", 123456L);
    text_goto(kVersionLine.column, kVersionLine.row);
    cputs("MORVANE v5.3");
    text_goto(kMessageLine.column, kMessageLine.row);
    cputs("No Sound source, exiting  ");
    // "Memory: " starts at column 15 and is 8 characters long, so the six digits from %06ld fill
    // columns 23 to 28, and column 28 below is the last digit.
    expect_text(15, 16, "Memory: 123456");
    EXPECT_EQ(attribute_at(28, 16), kWhite);
    // The version line and the messages are readable, not black on black.
    EXPECT_NE(attribute_at(0, 21) & 0x0F, 0);
    // Column 79 is checked as well as column 0, so the readable colour must reach across the whole
    // version row.
    EXPECT_NE(attribute_at(79, 21) & 0x0F, 0);
    EXPECT_NE(attribute_at(0, 23) & 0x0F, 0);
    EXPECT_NE(attribute_at(0, 24) & 0x0F, 0);
}

TEST_F(ScreensTest, HelpScreenKeyListAndAltFields) {
    show_help_screen();
    // Key names sit at column 2 and their descriptions at column 10. The wave list has two "Alt x
    // - " label columns, at 42 and 61.
    const Label labels[] = {
        {2, 6, "Functions"},
        {42, 6, "Wave Styles"},
        {2, 7, "W"},
        {10, 7, "- Next Wave"},
        {10, 8, "- Next Palette Table"},
        {10, 9, "- Next Palette"},
        {10, 10, "- Lock out random changes"},
        {10, 11, "- Flip Display"},
        {10, 12, "- Next Flame"},
        {2, 13, "Esc, X"},
        {10, 13, "- Exit"},
        {2, 15, "C"},
        {10, 15, "- CD Player/Mixer Control"},
        {2, 16, "+, -"},
        {10, 16, "- Raise/Lower Sample Rate"},
        {10, 17, "- Toggle Stereo/Mono"},
        {10, 18, "- Toggle Translation Tables"},
        {10, 19, "- Toggle FFT code"},
        {10, 20, "- Write settings to INI file"},
        {2, 21, "AnyKey"},
        {10, 21, "- Change settings randomly"},
        {42, 7, "Alt A - "},
        {42, 19, "Alt M - "},
        {61, 7, "Alt N - "},
        {61, 19, "Alt Z - "},
        {0, 23, "  F1 - Help   F2 - Flame Options  F3 - Wave Options  F4 - Display mode Options"},
        {27, 24, "Press Any Key To Continue"},
    };
    for (const Label& label : labels) {
        expect_text(label.column, label.row, label.text);
    }
    // Key letters are white on black, and their descriptions are grey on black.
    EXPECT_EQ(attribute_at(2, 7), kWhite);
    EXPECT_EQ(attribute_at(10, 7), kGrey);
    EXPECT_NE(text_row(2).find("HELP"), std::string::npos);
    EXPECT_NE(text_row(2).find("MORVANE v5.3"), std::string::npos);
    EXPECT_EQ(cursor_row(), 23);
    EXPECT_EQ(cursor_column(), 0);
}

TEST_F(ScreensTest, HelpScreenNamesTwentyFourWavesAndKeepsTheLastDots) {
    // The array is zero-initialised, so every name is terminated and every unset field is zero
    // before the loop fills 24 entries.
    EffectEntry waves[25] = {};
    for (int i = 0; i < 24; ++i) {
        std::snprintf(waves[i].name, sizeof waves[i].name, "Wave %c", 'a' + i);
        waves[i].enabled = i % 2 == 0 ? 255 : 0;  // enabled or not, every name is shown
    }
    draw_help_screen(waves, 24);
    for (int i = 0; i < 24; ++i) {
        // The first 13 waves fill column 50 on rows 7 to 19. The other 11 fill column 69 on rows 7
        // to 17. For example, i = 13 lands on row 7 and i = 23 on row 17.
        const int column = i < 13 ? 50 : 69;
        const int row = i < 13 ? 7 + i : i - 6;
        // "Wave a" is 6 characters, so four spaces make up the ten-character field; this shows the
        // dots under a short name are blanked.
        expect_text(column, row, std::string("Wave ") + static_cast<char>('a' + i) + "    ");
    }
    expect_text(69, 18, "..........");  // Alt Y
    expect_text(69, 19, "..........");  // Alt Z
    // With only 24 names, the last two slots of the second column (Alt Y and Alt Z) keep their
    // dots.
    expect_text(61, 18, "Alt Y - ");
}

TEST_F(ScreensTest, HelpScreenCutsANameLongerThanItsField) {
    EffectEntry waves[2] = {};
    std::strcpy(waves[0].name, "A very long wave name");
    draw_help_screen(waves, 1);
    // Only the first ten characters of the name fit in the field.
    expect_text(50, 7, "A very lon");
    // Column 60 stays a space and the next label still starts at 61, so the cut name does not run
    // into the second column.
    expect_text(60, 7, " Alt N - ");
}

TEST_F(ScreensTest, HelpScreenNamesTheWavesOfTheWaveTable) {
    wave_table[3].enabled = 0;  // switched-off waves are listed too
    show_help_screen();
    // The column and row arithmetic below assumes exactly 24 waves; with another count the
    // positions would no longer match.
    ASSERT_EQ(wave_count(), 24);
    for (int i = 0; i < 24; ++i) {
        // At most ten characters are taken, matching the field width, and resize pads shorter
        // names with spaces.
        std::string field(wave_table[i].name, strnlen(wave_table[i].name, 10));
        field.resize(10, ' ');  // the list's column is ten characters wide
        expect_text(i < 13 ? 50 : 69, i < 13 ? 7 + i : i - 6, field);
    }
    expect_text(69, 18, "..........");
    expect_text(69, 19, "..........");
}

TEST_F(ScreensTest, StatisticsScreenShowsSettingsAndBadFrameRate) {
    // These values pick "GUS" for soundcard 1 and "Mic" for source 2, as the labels below show.
    settings.soundcard = 1;
    settings.refresh = 1;
    settings.debug = 0;
    settings.locked = 1;
    settings.sample_rate = 44100;
    settings.stereo = 0;
    settings.source = 2;
    // Zero frames over a zero-length run must be shown as "(bad)" instead of a number.
    core.run_frames_done = 0;
    core.run_start_ms = core.run_end_ms = 5000;
    show_statistics_screen();
    const Label labels[] = {
        {25, 1, "Statistics and Settings screen"},
        {0, 3, "Free Dos Memory  :"},
        {0, 4, "Soundcard        :  GUS"},
        {0, 5, "Wait for refresh :  On "},
        {0, 6, "Debug Mode       :  Off"},
        {0, 7, "Locked           :  On "},
        {0, 8, "FPS   : (bad)"},
        {0, 12, "Sample Rate    = 44100 "},
        {0, 13, "Stereo         = Off"},
        {0, 14, "Input Device   = Mic "},
        {29, 24, "Press <ESC> to return"},
    };
    for (const Label& label : labels) {
        expect_text(label.column, label.row, label.text);
    }
    EXPECT_NE(text_row(0).find("MORVANE v5.3"), std::string::npos);
    expect_text(20, 3, std::to_string(free_dos_memory()) + " bytes");
    // Name fields are 20 characters wide, so shorter names are padded with spaces; this assumes no
    // table name is longer than 20.
    const auto padded = [](const char* name) {
        std::string text(name);
        return text + std::string(20 - text.size(), ' ');
    };
    expect_text(0, 9, "Current flame  = " + padded(flame_table[settings.flame].name));
    expect_text(0, 10, "Current wave   = " + padded(wave_table[settings.current_wave].name));
    expect_text(0, 11, "Current display= " + padded(display_table[settings.display].name));
    // Labels green, values white.
    EXPECT_EQ(attribute_at(0, 9), kGreen);
    EXPECT_EQ(attribute_at(17, 9), kWhite);
    EXPECT_EQ(attribute_at(20, 4), kWhite);
    // The statistics screen leaves the cursor at column 0 of row 15, just below the settings list.
    EXPECT_EQ(cursor_column(), 0);
    EXPECT_EQ(cursor_row(), 15);
}

TEST_F(ScreensTest, StatisticsScreenFrameRateAndNameTables) {
    // 25 frames over 3000 - 1000 = 2000 ms is 12.5 frames per second, printed with two decimals as
    // 12.50.
    core.run_frames_done = 25;
    core.run_start_ms = 1000;
    core.run_end_ms = 3000;
    struct Case {
        int soundcard;
        int source;
        const char* card;
        const char* input;
    };
    // Soundcard -1 and out-of-range 4 show "Unknown" and "error!", and sources 3 and -1 both show
    // "Unknown". Indices 0, 2 and 3 pick their names, so both ends of each table are covered.
    const Case cases[] = {{-1, 0, "Unknown", "CD"},
                          {0, 1, "SbPro", "Line"},
                          {2, 3, "Old Sb", "Unknown"},
                          {3, -1, "PAS", "Unknown"},
                          {4, 0, "error!", "CD"}};
    for (const Case& c : cases) {
        // The mode is set again for each case, so the next case's names are not read over the
        // previous case's text.
        bios_set_mode(0x03);
        settings.soundcard = static_cast<std::int16_t>(c.soundcard);
        settings.source = static_cast<std::int16_t>(c.source);
        show_statistics_screen();
        expect_text(0, 8, "FPS   : 12.50");
        expect_text(20, 4, std::string(c.card) + " ");
        expect_text(17, 14, std::string(c.input) + " ");
    }
}

// Types a key once the virtual clock has passed a given time.
class KeyAtTime : public pc::HostHooks {
  public:
    explicit KeyAtTime(pc::Nanoseconds when) : when_(when) {}
    // Called by the machine as a host hook. typed_ makes the key go in only once, however many
    // polls follow after the deadline.
    void poll(pc::Machine& machine) override {
        if (!typed_ && machine.clock().now() >= when_) {
            machine.keyboard().push(pc::scan::kSpace, ' ');
            typed_ = true;
        }
    }

  private:
    pc::Nanoseconds when_;
    bool typed_ = false;
};

std::string credits_line(int index) {
    std::string line = credits_scroll[index % kCreditsLines];
    return line + std::string(kCreditsWidth - line.size(), ' ');
}

TEST_F(ScreensTest, CreditsScrollUntilAKeyIsWaiting) {
    // Pictures start at 0 ms (list line 0 on top), 1400 ms (line 1), 1800 ms (line 2),
    // 2200 ms (line 3); a key at 2000 ms leaves the third picture on the screen.
    KeyAtTime host(2000 * pc::kMillisecond);
    // The hook is installed only around the call and removed at once, so later code in the test
    // runs without it.
    machine().set_host(&host);
    show_credits_screen();
    machine().set_host(nullptr);
    for (int j = 0; j < 7; ++j) {
        expect_text(3, 16 + j, credits_line(2 + j));
    }
    // The key that stopped the scroll is not consumed, so it is still waiting afterwards.
    EXPECT_TRUE(kbhit()) << "the key is left for the caller";
    EXPECT_EQ(cursor_column(), 0);
    EXPECT_EQ(cursor_row(), 24);
    EXPECT_NE(text_row(1).find("CREDITS"), std::string::npos);
}

TEST_F(ScreensTest, CreditsWindowWrapsAroundTheListAndKeepsItsColours) {
    std::vector<std::uint8_t> colours;
    // The credits screen is unpacked directly, so the colour of each window row at column 40 is
    // recorded before any scrolling. The checks below then require scrolling to keep those
    // colours.
    unpack_screen(packed_credits_screen.data, text_video_memory(), packed_credits_screen.length);
    for (int row = 16; row < 23; ++row) {
        colours.push_back(attribute_at(40, row));
    }
    // 1400 + 61 * 400 ms brings line 61 to the top: the window shows 61, 62, 63, 0, 1, ...
    KeyAtTime host((1400 + 60 * 400 + 200) * pc::kMillisecond);
    machine().set_host(&host);
    show_credits_screen();
    machine().set_host(nullptr);
    // The window lies between the rules of rows 15 and 23.
    EXPECT_EQ(character_at(0, 15), 0xC4);
    EXPECT_EQ(character_at(79, 23), 0xC4);
    expect_text(29, 24, "Press any key to leave");
    for (int j = 0; j < 7; ++j) {
        expect_text(3, 16 + j, credits_line(61 + j));
        EXPECT_EQ(attribute_at(40, 16 + j), colours[static_cast<std::size_t>(j)]);
        // Each recorded window colour must also have a non-black foreground, so the text is
        // readable.
        EXPECT_NE(colours[static_cast<std::size_t>(j)] & 0x0F, 0);
    }
}

TEST_F(ScreensTest, CreditsWithAKeyAlreadyWaitingShowTheFirstPictureOnly) {
    machine().keyboard().push(pc::scan::kSpace, ' ');
    show_credits_screen();
    for (int j = 0; j < 7; ++j) {
        expect_text(3, 16 + j, credits_line(j));
    }
    EXPECT_TRUE(kbhit());
}

TEST_F(ScreensTest, ClosingScreenClearsWhatWasThereAndEndsOnRow23) {
    std::uint8_t* cells = text_video_memory();
    // Every cell is filled with a visible character and attribute beforehand, so any cell the
    // closing screen fails to overwrite shows up in the checks.
    for (int i = 0; i < kTextCells; ++i) {
        cells[i * 2] = 'Z';
        cells[i * 2 + 1] = 0x4E;
    }
    show_closing_screen();
    EXPECT_NE(text_row(10).find("v5.3"), std::string::npos);
    // Rows 15 to 24 must be blanked completely, and row 24 must also get grey-on-black attributes
    // across all 80 columns.
    for (int row = 15; row < 25; ++row) {
        EXPECT_EQ(text_row(row), std::string(80, ' ')) << "row " << row;
    }
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(attribute_at(column, 24), 0x07);
    }
    EXPECT_EQ(cursor_column(), 0);
    EXPECT_EQ(cursor_row(), 23);
}

TEST(PackedScreens, OptionBackgroundIs404Bytes) {
    // The packed option background must stay exactly 404 bytes long.
    EXPECT_EQ(packed_option_background.length, 404);
}

TEST(PackedScreens, CreditsListLinesFitTheWindow) {
    // Every list line must fit the window width, because credits_line pads each one up to
    // kCreditsWidth.
    for (int i = 0; i < kCreditsLines; ++i) {
        EXPECT_LE(std::strlen(credits_scroll[i]), static_cast<std::size_t>(kCreditsWidth));
    }
}

}  // namespace
