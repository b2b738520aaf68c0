/*
 * Tests for saved settings. write_saved_setting appends a record to MORVANE.INI in the current
 * directory and adds it to saved_settings and saved_count. Each record is the kHeader lines
 * followed by an oldini line of twenty numbers joined by underscores. ini_read loads such lines
 * back through parse_saved_line. apply_saved copies one entry into settings and holds each value
 * in range, and apply_startup_saved uses settings.personal to decide whether to apply an entry.
 * Each test calls reset_saved_settings before reading the file again, so what it checks comes only
 * from the file.
 */
#include "config/saved_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/ini.h"
#include "config/settings.h"
#include "core/random.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "palette/palette_bank.h"
#include "pc/dos/dos.h"
#include "support/config_fixture.h"

namespace {

// Every write starts with these two lines, even when the file already has an [oldini] section, so
// two writes make two sections.
constexpr char kHeader[] = "[oldini]\n; Auto Added from Morvane v5.3\n";

class SavedTest : public ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // palette_count 3 makes apply_saved reduce the palette mod 3, and table_choices 3 is the
        // bound that translate must stay below.
        palette_count = 3;
        table_choices = 3;
    }
    void TearDown() override {
        table_choices = 0;
        ConfigTest::TearDown();
    }

    // Distinct values in every field the line carries.
    static void distinct_settings() {
        settings.mintime = 11;
        settings.randtime = 22;
        settings.quiet = 3;
        settings.palette_table = 4;
        settings.flame = 0;
        settings.display = 0;
        settings.locked = 1;
        settings.silence_level = 7;
        settings.m_key_mode = 2;
        settings.fft = 0;
        settings.fft_active = 1;
        settings.beatlevel = 200;
        settings.beatframes = 12;
        settings.wave = 25;
        settings.current_wave = 0;
        settings.palette = 2;
        settings.sample_rate = 44100;
        settings.stereo = 0;
        settings.translate = 2;
    }
    static std::string expected_line() {
        // The twenty values are mintime, randtime, quiet, palette_table, flame, display, locked,
        // silence_level, m_key_mode, fft, fft_active, beatlevel, beatframes, wave and
        // current_wave, then a 0 at position 15, then palette, sample_rate, stereo and translate.
        // A blank line follows the record.
        return "oldini=11_22_3_4_0_0_1_7_2_0_1_200_12_25_0_0_2_44100_0_2\n\n";
    }
};

TEST_F(SavedTest, OneWriteMakesExactlyOneRecordThatReadsBackEqual) {
    distinct_settings();
    // A nonzero byte in the last row shows whether the write cleared the frame.
    work_picture[kPictureSize - 1] = 9;
    write_saved_setting();
    EXPECT_EQ(read_file("MORVANE.INI"), kHeader + expected_line());
    EXPECT_EQ(work_picture[kPictureSize - 1], 0);  // the frame was cleared for the message
    ASSERT_EQ(saved_count, 1);
    const SavedSetting written = saved_settings[0];
    EXPECT_EQ(written.values[15], 0);
    // The values are 16-bit signed, so 44100 is stored as 44100 - 65536 = -21436 and compared as
    // unsigned.
    EXPECT_EQ(static_cast<std::uint16_t>(written.values[17]), 44100);

    reset_saved_settings();
    ini_read("MORVANE.INI");
    ASSERT_EQ(saved_count, 1);
    for (int i = 0; i < kSavedValues; ++i) {
        EXPECT_EQ(saved_settings[0].values[i], written.values[i]) << i;
    }
    EXPECT_EQ(screen(), "");
}

TEST_F(SavedTest, TwoWritesMakeTwoSections) {
    distinct_settings();
    write_saved_setting();
    settings.mintime = 99;
    write_saved_setting();
    const std::string text = read_file("MORVANE.INI");
    // substr(9) drops "oldini=11", so the second record is the same line with 99 as its first
    // value.
    EXPECT_EQ(text, kHeader + expected_line() + kHeader + "oldini=99" + expected_line().substr(9));
    reset_saved_settings();
    ini_read("MORVANE.INI");
    ASSERT_EQ(saved_count, 2);
    EXPECT_EQ(saved_settings[1].values[0], 99);
}

TEST_F(SavedTest, FileWithoutFinalLineFeedGetsOneBeforeTheRecord) {
    // The last line has no line feed, so the writer adds one before the header and locked=on still
    // reads as its own key.
    write_file("MORVANE.INI", "[general]\nlocked=on");
    distinct_settings();
    write_saved_setting();
    EXPECT_EQ(read_file("MORVANE.INI"),
              std::string("[general]\nlocked=on\n") + kHeader + expected_line());
    reset_settings();
    reset_saved_settings();
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.locked, 1);
    EXPECT_EQ(saved_count, 1);
    EXPECT_EQ(screen(), "");
    EXPECT_EQ(host.waits, 0);
}

TEST_F(SavedTest, EndOfFileMarkIsRemovedSoTheRecordIsRead) {
    write_file("MORVANE.INI", "[general]\r\nlocked=on\x1a");
    distinct_settings();
    write_saved_setting();
    // The CRLF line is kept as written, locked=on gains a line feed, and the result holds no 0x1A
    // byte.
    EXPECT_EQ(read_file("MORVANE.INI"),
              std::string("[general]\r\nlocked=on\n") + kHeader + expected_line());
    reset_saved_settings();
    ini_read("MORVANE.INI");
    EXPECT_EQ(saved_count, 1);
}

TEST_F(SavedTest, FullTableWritesNothing) {
    write_file("MORVANE.INI", "[general]\n");
    // A full table makes the write stop before it touches the file or the count.
    saved_count = kSavedSlots;
    write_saved_setting();
    EXPECT_EQ(read_file("MORVANE.INI"), "[general]\n");
    EXPECT_EQ(saved_count, kSavedSlots);
}

TEST_F(SavedTest, UnopenableFileStoresNothingAndKeepsThePicture) {
    std::filesystem::create_directory(dir() / "MORVANE.INI");
    work_picture[kPictureSize - 1] = 9;
    write_saved_setting();
    EXPECT_EQ(saved_count, 0);
    EXPECT_EQ(work_picture[kPictureSize - 1], 9);
}

TEST_F(SavedTest, FailedWriteIsNotCounted) {
    // Opening /dev/full succeeds but writing to it fails, so the count stays 0 only if the failed
    // write is not counted.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::filesystem::create_symlink("/dev/full", dir() / "MORVANE.INI");
    write_saved_setting();
    EXPECT_EQ(saved_count, 0);
}

TEST_F(SavedTest, WriterUsesTheCurrentDirectoryNotPath) {
    write_file("elsewhere/MORVANE.INI", "[general]\nlocked=on\n");
    // ini_read finds the file through PATH, which is why locked reads as 1. The writer creates its
    // own MORVANE.INI in the current directory and leaves the copy on PATH unchanged.
    machine().dos().setenv("PATH", (dir() / "elsewhere").string());
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.locked, 1);
    write_saved_setting();
    EXPECT_EQ(read_file("elsewhere/MORVANE.INI"), "[general]\nlocked=on\n");
    EXPECT_EQ(read_file("MORVANE.INI").substr(0, 9), "[oldini]\n");
}

TEST_F(SavedTest, LinesBeyondFiftyAreIgnored) {
    std::string file = "[oldini]\n";
    for (int i = 0; i < 60; ++i) {
        // There are sixty lines, more than the table holds. The last slot holding the value
        // kSavedSlots - 1 shows that the first lines fill the table in order and the rest are
        // dropped.
        file += "oldini=" + std::to_string(i) + "_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1\n";
    }
    write_file("MORVANE.INI", file);
    ini_read("MORVANE.INI");
    EXPECT_EQ(saved_count, kSavedSlots);
    EXPECT_EQ(saved_settings[kSavedSlots - 1].values[0], kSavedSlots - 1);
}

TEST(SavedLine, NeedsTwentyNumbersJoinedByUnderscores) {
    SavedSetting entry{};
    // 65535 wraps to -1, -1 stays -1, and a leading plus sign is accepted, so "+2" reads as 2.
    EXPECT_TRUE(parse_saved_line("1_2_3_4_5_6_7_8_9_10_11_12_13_14_15_16_17_65535_-1_+2", &entry));
    EXPECT_EQ(entry.values[17], -1);
    EXPECT_EQ(entry.values[18], -1);
    EXPECT_EQ(entry.values[19], 2);
    // Lines with nineteen numbers, a trailing underscore or an empty field between two underscores
    // are rejected, and so is an empty line.
    EXPECT_FALSE(parse_saved_line("1_2_3_4_5_6_7_8_9_10_11_12_13_14_15_16_17_18_19", &entry));
    EXPECT_FALSE(parse_saved_line("1_2_3_4_5_6_7_8_9_10_11_12_13_14_15_16_17_18_19_", &entry));
    EXPECT_FALSE(parse_saved_line("1__2_3_4_5_6_7_8_9_10_11_12_13_14_15_16_17_18_19_20", &entry));
    EXPECT_FALSE(parse_saved_line("", &entry));
}

TEST_F(SavedTest, ApplyCopiesValuesAndReducesPalette) {
    // Position 16 holds 4, which gives palette 4 % 3 = 1. Position 17 holds -21436, which reads
    // back as sample_rate 44100.
    saved_settings[0] = {{1, 2, 3, 4, 0, 0, 1, 7, 2, 0, 1, 5, 6, 13, 0, 77, 4, -21436, 0, 2}};
    saved_count = 1;
    apply_saved(0);
    EXPECT_EQ(settings.mintime, 1);
    EXPECT_EQ(settings.randtime, 2);
    EXPECT_EQ(settings.palette_table, 4);
    EXPECT_EQ(settings.wave, 13);
    EXPECT_EQ(settings.palette, 1);  // 4 mod 3
    EXPECT_EQ(settings.sample_rate, 44100);
    EXPECT_EQ(settings.translate, 2);

    // The C++ % operator truncates toward zero, so -2 % 3 is -2.
    saved_settings[0].values[16] = -2;  // a negative remainder keeps the saved number
    apply_saved(0);
    EXPECT_EQ(settings.palette, -2);
}

TEST_F(SavedTest, ApplyKeepsHandEditedValuesInRange) {
    // Each out-of-range value maps to the result checked below: mintime -5 to 0, randtime 0 to 1,
    // quiet -1 to 0, palette_table 12 to 9, locked 5 to 1, silence_level 300 to 127, m_key_mode 9
    // to 2, stereo 7 to 1 and translate 3 to 0.
    saved_settings[0] = {{-5, 0, -1, 12, 0, 0, 5, 300, 9, 3, 3, -1, -1, 0, 0, 0, 0, 0, 7, 3}};
    saved_count = 1;
    apply_saved(0);
    EXPECT_EQ(settings.mintime, 0);
    EXPECT_EQ(settings.randtime, 1);
    EXPECT_EQ(settings.quiet, 0);
    EXPECT_EQ(settings.palette_table, 9);
    EXPECT_EQ(settings.locked, 1);
    EXPECT_EQ(settings.silence_level, 127);
    EXPECT_EQ(settings.m_key_mode, 2);
    EXPECT_EQ(settings.stereo, 1);
    EXPECT_EQ(settings.translate, 0);  // not below table_choices
}

TEST_F(SavedTest, SwitchedOffEffectsMoveToTheNextEnabled) {
    // Moving past a disabled first entry needs a second entry to move to.
    if (wave_count() < 2 || flame_count() < 2 || display_count() < 2) {
        GTEST_SKIP() << "effect tables with one entry";
    }
    // The saved line sets flame, display and current_wave to entry 0, which is now disabled, so
    // each one should land on entry 1.
    wave_table[0].enabled = 0;
    flame_table[0].enabled = 0;
    display_table[0].enabled = 0;
    saved_settings[0] = {{1, 1, 1, 0, 0, 0, 0, 4, 0, 1, 0, 220, 16, 0, 0, 0, 0, 0, 1, 0}};
    saved_count = 1;
    apply_saved(0);
    EXPECT_EQ(settings.current_wave, 1);
    EXPECT_EQ(settings.flame, 1);
    EXPECT_EQ(settings.display, 1);
}

TEST_F(SavedTest, PersonalDecidesAtStartUp) {
    // Applying either entry sets mintime to 1234, so counting that value over 300 trials counts
    // the applications.
    saved_settings[0] = {{1234, 1, 1, 0, 0, 0, 0, 4, 0, 1, 0, 220, 16, 0, 0, 0, 0, 0, 1, 0}};
    saved_settings[1] = saved_settings[0];
    saved_count = 2;
    // A fixed seed makes the counts repeatable from run to run.
    morvane_srand(7);
    const struct {
        std::int16_t personal;
        int low, high;
    } rules[] = {{0, 0, 0}, {1, 300, 300}, {2, 170, 230}};
    for (const auto& rule : rules) {
        settings.personal = rule.personal;
        int applied = 0;
        for (int trial = 0; trial < 300; ++trial) {
            settings.mintime = 200;
            apply_startup_saved();
            applied += settings.mintime == 1234;
        }
        EXPECT_GE(applied, rule.low) << rule.personal;
        EXPECT_LE(applied, rule.high) << rule.personal;
    }
    // With no saved entries, even personal 1 leaves settings as they were.
    saved_count = 0;
    settings.personal = 1;
    settings.mintime = 200;
    apply_startup_saved();
    EXPECT_EQ(settings.mintime, 200);
}

}  // namespace
