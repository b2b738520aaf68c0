// Idle messages and text stamping.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/settings.h"
#include "core/idle.h"
#include "core/state.h"
#include "effects/pictures.h"
#include "palette/colour_tables.h"
#include "support/machine_fixture.h"
#include "support/temp_directory.h"

namespace {

// Each test gets a fresh temporary directory as the machine's current directory, so
// load_idle_messages finds the files the test writes there.
class IdleTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        pc::MachineConfig config;
        config.current_directory = directory.str();
        rebuild(config);
        // Loaded files overwrite entries in the shared idle_messages array, so the built-in texts
        // are restored before every test.
        reset_idle_messages();
        build_colour_tables();
    }
    // First and last rows holding `colour` in rows 0..203; -1 when none.
    std::pair<int, int> rows_with(std::uint8_t colour) const {
        // The first row is set only on the first hit; the last row is updated on every hit, so it
        // ends at the lowest row holding the colour. Each row number is the byte index divided by
        // kPictureWidth.
        int first = -1, last = -1;
        for (int i = 0; i < kPictureSize; ++i) {
            if (work_picture[i] == colour) {
                if (first < 0)
                    first = i / kPictureWidth;
                last = i / kPictureWidth;
            }
        }
        return {first, last};
    }
    TempDirectory directory;
};

TEST_F(IdleTest, BuiltInMessagesAreNineteenCharactersWide) {
    for (const auto& message : idle_messages) {
        EXPECT_EQ(std::strlen(message), 19u) << message;
    }
    EXPECT_STREQ(idle_messages[18], "    Morvane 5.3    ");
}

// At scale 2 a stamp is at most 28 rows tall: from y = 0 it stays within rows 0..27, and from y =
// 30 within rows 30..57.
TEST_F(IdleTest, StampAtScaleTwoCoversTwentyEightRows) {
    settings.display = 0;
    stamp_text(0, 0, 2, 200, "Adding to inifile");
    const auto rows = rows_with(200);
    EXPECT_GE(rows.first, 0);
    EXPECT_LE(rows.second, 27);
    stamp_text(0, 30, 2, 201, "Too many settings..");
    EXPECT_GE(rows_with(201).first, 30);
    EXPECT_LE(rows_with(201).second, 57);
}

// The text is flipped vertically on display 3. Row 42 counted from the bottom is row 157, so the
// 28 rows end at 157 and begin no earlier than 130. Unflipped text would sit in rows 42..69.
TEST_F(IdleTest, OtherDisplaysGetTheTextUpsideDown) {
    settings.display = 3;
    stamp_text(0, 42, 2, 200, "MMMM");
    const auto rows = rows_with(200);
    EXPECT_GE(rows.first, 199 - 42 - 27);
    EXPECT_LE(rows.second, 199 - 42);
    EXPECT_GT(rows.second, 150);  // really flipped, not in the upper half
}

TEST_F(IdleTest, ColumnsRunOnIntoTheNextRow) {
    settings.display = 0;
    // 20 block characters at x = 1, scale 2: the last pixel column is column 320 of row r,
    // that is column 0 of row r + 1.
    std::string blocks(20, static_cast<char>(0xDB));
    stamp_text(1, 10, 2, 99, blocks.c_str());
    // The stamp writes at linear offsets without a row wrap, so column 320 of row 10 lands at
    // index 11 * 320.
    EXPECT_EQ(work_picture[11 * 320 + 0], 99);
    // Column 0 of row 10 stays clear because the text starts at x = 1.
    EXPECT_EQ(work_picture[10 * 320 + 0], 0);
}

TEST_F(IdleTest, NothingIsWrittenOutsideThePicture) {
    settings.display = 0;
    std::string blocks(40, static_cast<char>(0xDB));
    // Would run far past the end of the picture; must stop at the buffer's end.
    stamp_text(0, 190, 8, 77, blocks.c_str());
    // The three stamps overrun in different ways: too low at a large scale, before the start with
    // negative x and y, and flipped from a negative y on display 2.
    stamp_text(-5000, -100, 3, 77, blocks.c_str());
    settings.display = 2;
    stamp_text(0, -30, 4, 77, blocks.c_str());
    // At least one stamp reaches the final byte, so clipping keeps the part that is in range
    // instead of dropping the whole stamp.
    EXPECT_EQ(work_picture[kPictureSize - 1], 77);
    // The sentinel bytes after the picture stay untouched.
    EXPECT_EQ(work_picture[kPictureSize], 0);
}

// A scale of zero, a negative scale and empty text must each leave colour 50 out of the picture.
TEST_F(IdleTest, ScaleZeroOrEmptyTextDrawsNothing) {
    stamp_text(0, 0, 0, 50, "abc");
    stamp_text(0, 0, -1, 50, "abc");
    stamp_text(0, 0, 2, 50, "");
    EXPECT_EQ(rows_with(50).first, -1);
}

// The file has 25 CRLF lines. Only entries 0..18 are replaced, the carriage returns are stripped,
// and entry 19 keeps its built-in text.
TEST_F(IdleTest, MessageFileReplacesUpToNineteenEntries) {
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    directory.write("msgs.txt", text);
    ASSERT_EQ(load_idle_messages("MSGS.TXT"), 1);
    EXPECT_STREQ(idle_messages[0], "line 0");
    EXPECT_STREQ(idle_messages[18], "line 18");
    EXPECT_STREQ(idle_messages[19], " Kelbo Productions ");
}

// The 30-digit line is cut to 20 characters. The final "no newline" is dropped, so entry 2 keeps
// its built-in text.
TEST_F(IdleTest, LongLinesAreCutAndAnUnendedLastLineIsIgnored) {
    directory.write("m.txt", "123456789012345678901234567890\nshort\nno newline");
    ASSERT_EQ(load_idle_messages("m.txt"), 1);
    EXPECT_STREQ(idle_messages[0], "12345678901234567890");
    EXPECT_STREQ(idle_messages[1], "short");
    EXPECT_STREQ(idle_messages[2], "      Hey, You!!   ");
}

TEST_F(IdleTest, MissingFileKeepsTheBuiltInTexts) {
    EXPECT_EQ(load_idle_messages("nothere.txt"), 0);
    EXPECT_STREQ(idle_messages[0], " Wheres the music? ");
}

TEST_F(IdleTest, SecondStampColourRunsIntoTheNextTableAndStopsAtTheLast) {
    settings.display = 0;
    core.idle_message = 17;
    core.idle_row = 42;
    settings.palette_table = 0;
    core.silence_frames = 257;  // i = 2: table 0 entry 2 = 2 * 126 = 252
    draw_idle_message();
    // The check only asks that colour 252 appears at row 43 or below, one row under core.idle_row.
    EXPECT_GE(rows_with(252).first, 43);

    // The picture is cleared so that rows_with sees only the second draw.
    reset_pictures();
    settings.palette_table = 9;
    core.silence_frames = 512;  // i = 257: past the last table, its last entry (255 - 127)
    draw_idle_message();
    EXPECT_GE(rows_with(128).first, 43);
}

TEST_F(IdleTest, NulBytesAndCtrlZReadAsDosTextMode) {
    const std::string split(253, 'x');
    struct Case {
        const char* name;
        std::string text;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"NUL first", std::string("\0abc\nsecond\n", 12), "", "second"},
        {"NUL after a split", split + std::string("\0yz\nnext\n", 9), "xxxxxxxxxxxxxxxxxxxx", ""},
        {"Ctrl-Z ends an unended last line", "one\ntwo\x1a", "one", "       JOLT !      "},
        {"nothing after Ctrl-Z",
         "ab\x1a"
         "cd\nef\n",
         " Wheres the music? ", "       JOLT !      "},
        {"Ctrl-Z after a newline",
         "ab\n\x1a"
         "cd\n",
         "ab", "       JOLT !      "},
    };
    for (const Case& c : cases) {
        // A case can leave entries set that the next case expects to be built-in, so every case
        // starts from the built-in texts.
        reset_idle_messages();
        directory.write("m.txt", c.text);
        // Each case must load: NUL bytes and Ctrl-Z change which entries are filled, but the load
        // still succeeds.
        ASSERT_EQ(load_idle_messages("m.txt"), 1) << c.name;
        EXPECT_STREQ(idle_messages[0], c.first) << c.name;
        EXPECT_STREQ(idle_messages[1], c.second) << c.name;
    }
}

// Inputs the fuzzer once found harmful, replayed: every entry stays a string of at most
// 20 characters and the last keeps its built-in text.
TEST_F(IdleTest, FuzzRegressionInputsLoadSafely) {
    const std::filesystem::path inputs =
        std::string(MORVANE_FUZZ_DIR) + "/regressions/message_file";
    int replayed = 0;
    for (const auto& input : std::filesystem::directory_iterator(inputs)) {
        reset_idle_messages();
        std::ifstream in(input.path(), std::ios::binary);
        directory.write("m.txt", std::string(std::istreambuf_iterator<char>(in), {}));
        ASSERT_EQ(load_idle_messages("m.txt"), 1);
        for (const auto& message : idle_messages) {
            EXPECT_LE(std::strlen(message), 20u) << input.path();
        }
        // However long the input is, it never replaces entry 19.
        EXPECT_STREQ(idle_messages[19], " Kelbo Productions ");
        ++replayed;
    }
    // A missing or empty regressions directory would otherwise pass without checking anything.
    EXPECT_GT(replayed, 0);
}

}  // namespace
