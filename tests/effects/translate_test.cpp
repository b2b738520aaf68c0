// Translation tables: file checks, loading into the store, and the per-frame remap.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "config/settings.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "platform/store.h"
#include "support/machine_fixture.h"
#include "support/temp_directory.h"

namespace {

// Writes each 16-bit entry as two bytes, low byte first, the order in which the table files are
// read.
std::string table_bytes(const std::vector<std::uint16_t>& entries) {
    std::string bytes;
    for (std::uint16_t e : entries) {
        bytes += static_cast<char>(e & 0xFF);
        bytes += static_cast<char>(e >> 8);
    }
    return bytes;
}

// Entry i holds i, and all kPictureSize values fit in 16 bits.
std::vector<std::uint16_t> identity() {
    std::vector<std::uint16_t> entries(kPictureSize);
    std::iota(entries.begin(), entries.end(), 0);
    return entries;
}

class TranslateTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        pc::MachineConfig config;
        // Points the machine's current directory at the temporary one, where each test writes its
        // .tab files.
        config.current_directory = directory.str();
        rebuild(config);
        reset_translation();
        // Stops and restarts the store before each test, matching the stop in TearDown.
        store_stop();
        store_start();
        for (int i = 0; i < kPictureSize; ++i) {
            // i * 7 + 3 makes neighbouring bytes differ, so a moved or zeroed byte shows; position
            // 0 holds 3.
            work_picture[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
    }
    void TearDown() override {
        // The store is stopped before the machine fixture tears down.
        store_stop();
        MachineTest::TearDown();
    }
    std::vector<std::uint8_t> picture() const {
        return std::vector<std::uint8_t>(work_picture, work_picture + kPictureSize);
    }
    TempDirectory directory;
};

TEST_F(TranslateTest, AllZeroTableBlanksThePicture) {
    directory.write("zero.tab", table_bytes(std::vector<std::uint16_t>(kPictureSize, 0)));
    std::strcpy(settings.table_file, "zero.tab");
    load_tables();
    // table_choices counts the loaded tables plus one, so one file gives 2, and translate 1 picks
    // the first table.
    ASSERT_EQ(table_choices, 2);
    settings.translate = 1;
    apply_table();
    // An entry of 0 gives 0 rather than a copy of position 0, which holds 3.
    EXPECT_EQ(picture(), std::vector<std::uint8_t>(kPictureSize, 0));
}

TEST_F(TranslateTest, IdentityKeepsThePictureButPositionZero) {
    directory.write("id.tab", table_bytes(identity()));
    std::strcpy(settings.table_file, "id.tab");
    load_tables();
    std::vector<std::uint8_t> expected = picture();
    // Position 0 maps to itself through entry 0, and entry 0 yields 0, so only that byte changes.
    expected[0] = 0;
    settings.translate = 1;
    apply_table();
    EXPECT_EQ(picture(), expected);
}

TEST_F(TranslateTest, RowShiftTableMovesThePictureUp) {
    std::vector<std::uint16_t> entries = identity();
    // Rows 0 to 202 read from the row below, while row 203 keeps its identity entries.
    for (int i = 0; i < 203 * 320; ++i)
        entries[i] = static_cast<std::uint16_t>(i + 320);
    directory.write("up.tab", table_bytes(entries));
    std::strcpy(settings.table_file, "up.tab");
    load_tables();
    const std::vector<std::uint8_t> before = picture();
    settings.translate = 1;
    apply_table();
    EXPECT_EQ(work_picture[5 * 320 + 17], before[6 * 320 + 17]);
    // (1, 203) lies outside the shifted range and keeps its value.
    EXPECT_EQ(work_picture[203 * 320 + 1], before[203 * 320 + 1]);
}

TEST_F(TranslateTest, HighEntriesAreReportedInBothFormsAndZeroed) {
    std::vector<std::uint16_t> entries = identity();
    entries[3 * 320 + 5] = 65535;
    directory.write("high.tab", table_bytes(entries));
    // 65535 points past the picture, so it is replaced by 0 and reported on text row 23 by its
    // column and row, 5 and 3.
    ASSERT_EQ(load_table_file("high.tab"), 1);
    EXPECT_EQ(resident_tab[0][3 * 320 + 5], 0);
    EXPECT_EQ(text_row(23).substr(0, 34), "Tab file: high.tab  High at 5,3   ");

    entries[3 * 320 + 5] = 3 * 320 + 5;
    entries[105 * 320 + 5] = 65535;
    directory.write("high.tab", table_bytes(entries));
    // A second load of a table goes into resident_tab slot 1.
    ASSERT_EQ(load_table_file("high.tab"), 1);
    EXPECT_EQ(resident_tab[1][3 * 320 + 5], 0);
    EXPECT_EQ(text_row(23).substr(0, 35), "Tab file: high.tab  High at 5,3    ");
}

TEST_F(TranslateTest, ShortFileLeavesTheRestZero) {
    std::vector<std::uint16_t> entries = identity();
    entries.resize(30000);
    directory.write("short.tab", table_bytes(entries));
    // Entries past the end of the file stay 0, and slot 1 is left untouched.
    ASSERT_EQ(load_table_file("short.tab"), 1);
    EXPECT_EQ(resident_tab[0][29999], 29999);
    EXPECT_EQ(resident_tab[0][30000], 0);
    EXPECT_EQ(resident_tab[1][100], 0);
}

TEST_F(TranslateTest, MissingNamedFileLeavesNoTable) {
    std::strcpy(settings.table_file, "absent.tab");
    load_tables();
    // Only the no-table choice remains, and nothing is resident.
    EXPECT_EQ(table_choices, 1);
    EXPECT_EQ(resident_table, 0);
    EXPECT_EQ(text_row(23).substr(0, 26), "Unable to open: absent.tab");
}

TEST_F(TranslateTest, NoTabFilesSaysNoneFound) {
    load_tables();
    EXPECT_EQ(table_choices, 1);
    // With no table file named and none in the directory, the report goes on text row 20.
    EXPECT_EQ(text_row(20).substr(11, 10), "None found");
}

TEST_F(TranslateTest, TwentyOfTwentyFiveFilesAreLoaded) {
    for (int n = 0; n < 25; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "t%02d.tab", n);
        directory.write(name, table_bytes(std::vector<std::uint16_t>(kPictureSize, n)));
    }
    load_tables();
    // Only the first 20 of the 25 files are taken, giving 21 choices, and the last one loaded,
    // table 20, is resident.
    EXPECT_EQ(table_choices, 21);
    EXPECT_EQ(resident_table, 20);
    // Table 3 (t02.tab, every entry 2) comes back from the store when selected.
    settings.translate = 3;
    // Choosing a table that is not resident brings it back from the store into slot 1.
    apply_table();
    EXPECT_EQ(resident_table, 3);
    EXPECT_EQ(resident_tab[1][500], 2);
}

TEST_F(TranslateTest, OneFileAlternatesWithoutTheStore) {
    directory.write("one.tab", table_bytes(identity()));
    load_tables();
    EXPECT_EQ(table_choices, 2);
    // A single table stays resident, and next_table just toggles between no table (0) and that
    // table (1).
    EXPECT_EQ(tab_blocks[0][0], 0u);
    settings.translate = 0;
    next_table();
    EXPECT_EQ(settings.translate, 1);
    next_table();
    EXPECT_EQ(settings.translate, 0);
}

TEST_F(TranslateTest, UnavailableTranslationChangesNothing) {
    // With no choices at all, next_table, random_table and load_tables leave settings.translate
    // and table_choices unchanged.
    table_choices = 0;
    settings.translate = 0;
    next_table();
    random_table();
    load_tables();
    EXPECT_EQ(settings.translate, 0);
    EXPECT_EQ(table_choices, 0);
}

}  // namespace
