/*
 * Checks the generator's first outputs for fixed seeds, and samples the decay and sine tables
 * after building them. Each test seeds or builds what it reads first, so the tests do not depend
 * on order.
 */
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/tables.h"

// Seeding with 1 must give these first three draws, in this order.
TEST(Random, FirstDrawsAfterStateOne) {
    morvane_srand(1);
    EXPECT_EQ(morvane_rand(), 41);
    EXPECT_EQ(morvane_rand(), 18467);
    EXPECT_EQ(morvane_rand(), 6334);
}

TEST(Random, SeedZeroRepeats) {
    morvane_srand(0);
    const int first = morvane_rand();
    const int second = morvane_rand();
    morvane_srand(0);
    EXPECT_EQ(morvane_rand(), first);
    EXPECT_EQ(morvane_rand(), second);
    EXPECT_EQ(first, 38);  // (0 * 214013 + 2531011) >> 16 & 0x7FFF
}

TEST(Tables, DecayTable) {
    // The table is built before it is read; the pairs check the steps at the low end and the top
    // value.
    build_decay_table();
    const struct {
        int index, value;
    } cases[] = {{0, 0}, {7, 0}, {8, 1}, {11, 1}, {12, 2}, {400, 99}, {1023, 254}};
    for (const auto& c : cases) {
        EXPECT_EQ(decay_table[c.index], c.value) << "index " << c.index;
    }
}

TEST(Tables, SineTableTwoPeriodsTruncated) {
    // Index 40 is the quarter period and index 80 the half period, so 160 entries make one period.
    build_sine_table();
    EXPECT_EQ(sine_table[0], 0);
    EXPECT_EQ(sine_table[40], 127);  // 128 * sin(1.5708) = 127.99..
    EXPECT_EQ(sine_table[80], 0);    // sin(3.1416) is a hair below zero: truncates to 0
    EXPECT_EQ(sine_table[120], -127);
    EXPECT_EQ(sine_table[200], 127);  // second period
    EXPECT_EQ(sine_table[10], 48);    // 128 * sin(0.3927) = 48.98
}
