/*
 * Checks colour_table after build_colour_tables against hand-picked entries. Raw entries may fall
 * outside 0 to 255, and colour() keeps only their low byte, which is the shown column of each
 * case.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "palette/colour_tables.h"

namespace {

std::uint8_t colour(int table, int value) {
    return static_cast<std::uint8_t>(colour_table[table][value]);
}

TEST(ColourTables, SilenceAndTheEnds) {
    build_colour_tables();
    // Low-byte examples: 382 shows as 126, -1 as 255, and both 512 and 256 as 0.
    const struct {
        int table, value, entry, shown;
    } cases[] = {
        {0, 128, 0, 0},     {8, 128, 0, 0},     {1, 128, 255, 255}, {7, 128, 255, 255},
        {9, 128, 255, 255}, {2, 128, 128, 128}, {3, 128, 127, 127}, {4, 128, 127, 127},
        {6, 128, 127, 127}, {5, 128, 382, 126}, {0, 0, 256, 0},     {0, 255, 254, 254},
        {7, 0, 512, 0},     {7, 64, 256, 0},    {7, 65, 255, 255},  {1, 0, -1, 255},
        {3, 0, 255, 255},   {9, 0, 127, 127},   {8, 0, 128, 128},   {4, 255, 254, 254},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colour_table[c.table][c.value], c.entry) << c.table << "/" << c.value;
        EXPECT_EQ(colour(c.table, c.value), c.shown) << c.table << "/" << c.value;
    }
}

TEST(ColourTables, TableFiveWrapsAndTablesFourAndSixAgree) {
    build_colour_tables();
    EXPECT_EQ(colour(5, 0), 254);
    EXPECT_EQ(colour(5, 1), 255);
    EXPECT_EQ(colour(5, 2), 0);
    EXPECT_EQ(colour(5, 3), 1);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(colour_table[4][i], colour_table[6][i]) << i;
        // Tables 2 and 3 mirror each other: their entries sum to 255 for every input.
        EXPECT_EQ(colour_table[2][i] + colour_table[3][i], 255) << i;
    }
}

}  // namespace
