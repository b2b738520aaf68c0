// The option screens: layout, toggling by key letter, keys outside the table, Esc.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "effects/effect_table.h"
#include "pc/input/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/machine/services.h"
#include "screens/option_screen.h"
#include "screens/screens.h"
#include "support/screens_fixture.h"

namespace {

// All 27 entries start zeroed, and only the first n are set on and named, so an entry past the
// count shows any stray write.
struct TestTable {
    EffectEntry entries[27] = {};
    int count;
    explicit TestTable(int n) : count(n) {
        for (int i = 0; i < n; ++i) {
            entries[i].enabled = 255;
            // Names repeat after 100 and are cut to the size of the name field.
            std::snprintf(entries[i].name, sizeof entries[i].name, "Effect number %d", i % 100);
        }
    }
};

class OptionScreenTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        bios_set_mode(0x03);
    }
    void run(TestTable& table) {
        // Escape is queued after any keys a test has typed, so the screen handles those keys first
        // and then leaves; script_done confirms every key was used.
        type_escape();
        run_option_screen(table.entries, table.count, "Test Options Screen", 30);
        EXPECT_TRUE(script_done());
    }
    // The state field of entry i as drawn.
    std::string state_of(int i) { return i < 13 ? text_at(29, 4 + i, 7) : text_at(68, i - 9, 7); }
};

TEST_F(OptionScreenTest, EntriesFillTwoColumns) {
    TestTable table(24);
    table.entries[5].enabled = 0;
    run(table);
    for (int i = 0; i < 24; ++i) {
        const int x = i < 13 ? 2 : 41;
        const int row = i < 13 ? 4 + i : i - 9;
        char name[21];
        std::snprintf(name, sizeof name, "%-20s", table.entries[i].name);
        expect_text(x, row, std::string(1, static_cast<char>('A' + i)) + ":   " + name);
        // The state field begins 27 columns after the key letter.
        expect_text(x + 27, row, i == 5 ? "    Off" : " On    ");
    }
    // Both blocks show their states in the white of the entry lines.
    for (int row = 4; row <= 16; ++row) {
        for (int c = 0; c < 7; ++c) {
            EXPECT_EQ(attribute_at(29 + c, row), 0x0F) << row;
            EXPECT_EQ(attribute_at(68 + c, row), 0x0F) << row;
        }
    }
    // Right block: N..X on rows 4-14; rows 15 and 16 keep their placeholders.
    expect_text(41, 14, "X");
    expect_text(42, 15, ":   ....................");
    expect_text(30, 1, "Test Options Screen");
    expect_text(1, 3, "Key");
    expect_text(11, 3, "Wave Name");
    expect_text(69, 3, "On/Off");
    expect_text(7, 19, "Press the key associated with the mode to toggle it on/off");
    expect_text(28, 24, "Press <ESC> to return");
    EXPECT_NE(text_row(0).find("MORVANE v5.3"), std::string::npos);
    // Key letters and names are readable on the background.
    EXPECT_EQ(attribute_at(2, 4), 0x0F);
    EXPECT_EQ(attribute_at(41, 4), 0x0F);
    EXPECT_EQ(attribute_at(7, 4), 0x0F);
}

TEST_F(OptionScreenTest, LowerAndUpperCaseLettersToggleTheSameEntry) {
    TestTable table(15);
    // 'c' turns entry 2 off and a later 'C' turns it back on, so case does not matter.
    type('c');
    run(table);
    EXPECT_EQ(table.entries[2].enabled, 0);
    EXPECT_EQ(state_of(2), "    Off");
    type('C');
    run(table);
    // Turning an entry on writes 0xFF.
    EXPECT_EQ(table.entries[2].enabled, 0xFF);
    EXPECT_EQ(state_of(2), " On    ");
    for (int i = 0; i < 15; ++i) {
        if (i != 2) {
            EXPECT_EQ(table.entries[i].enabled, 255) << i;
        }
    }
}

TEST_F(OptionScreenTest, SameLetterTwiceRestoresAndAnyOnValueTurnsOff) {
    TestTable table(24);
    // Entry 20 is on through a value other than 255, and toggling it must still turn it off.
    table.entries[20].enabled = 1;  // preset "on" by another value
    type('u');
    type('n');
    type('N');
    run(table);
    EXPECT_EQ(table.entries[20].enabled, 0);
    EXPECT_EQ(state_of(20), "    Off");
    EXPECT_EQ(table.entries[13].enabled, 255);
    EXPECT_EQ(state_of(13), " On    ");
}

TEST_F(OptionScreenTest, KeysBeyondTheTableChangeNothing) {
    TestTable table(8);
    for (char key = 'I'; key <= 'Z'; ++key) {
        type(key);
        type(static_cast<char>(key - 'A' + 'a'));
    }
    run(table);
    const std::string before = text_row(11);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table.entries[i].enabled, 255) << i;
        EXPECT_EQ(state_of(i), " On    ");
    }
    EXPECT_EQ(table.entries[8].enabled, 0);  // the entry after the table is untouched
    // Row 12 (where "I" would be) keeps its placeholder.
    expect_text(3, 12, ":   ....................");
    EXPECT_EQ(text_row(11), before);
}

TEST_F(OptionScreenTest, PunctuationAndExtendedKeysChangeNothing) {
    TestTable table(26);
    // These keys sit just outside the two letter ranges in ASCII, or are digits and space.
    for (char key : {'@', '1', '[', '`', '{', ' '}) {
        type(key);
    }
    // Cursor keys arrive as 0 and a scan code that looks like a letter (48h 'H', 50h 'P').
    type_extended(0x48, 0);
    type_extended(0x50, 0xE0);
    run(table);
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(table.entries[i].enabled, 255) << i;
    }
}

TEST_F(OptionScreenTest, EscapeLeavesAtOnceAndLaterKeysStayWaiting) {
    TestTable table(3);
    // Keys are pushed straight into the keyboard here rather than typed through the script, so the
    // count shows what the screen did not read.
    machine().keyboard().push(pc::scan::kEscape, 27);
    machine().keyboard().push(0x1E, 'a');
    run_option_screen(table.entries, table.count, "Test Options Screen", 30);
    EXPECT_EQ(table.entries[0].enabled, 255);
    EXPECT_EQ(machine().keyboard().count(), 1);  // 'a' is still waiting
}

TEST_F(OptionScreenTest, TheThreeScreensUseTheirTablesAndTitles) {
    struct Case {
        void (*screen)();
        EffectEntry* table;
        int column;
        const char* title;
    };
    const Case cases[] = {
        {flame_option_screen, flame_table, 30, "Flame Options Screen"},
        {wave_option_screen, wave_table, 30, "Wave Options Screen"},
        {display_option_screen, display_table, 27, "Display mode Options Screen"},
    };
    for (const Case& c : cases) {
        bios_set_mode(0x03);
        // 'a' turns off entry 0 of the real table, and Escape then leaves the screen.
        type('a');
        type_escape();
        c.screen();
        expect_text(c.column, 1, c.title);
        EXPECT_EQ(c.table[0].enabled, 0) << c.title;
        expect_text(2, 4, "A:   " + std::string(c.table[0].name).substr(0, 5));
        expect_text(29, 4, "    Off");
    }
}

}  // namespace
