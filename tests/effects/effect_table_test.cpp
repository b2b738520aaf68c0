// Selection in the effect tables: normalisation and the enabled-entry search.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "effects/effect_table.h"
#include "support/machine_fixture.h"

namespace {

using EffectTableTest = MachineTest;

TEST_F(EffectTableTest, TablesHaveTheirBuiltInSizes) {
    EXPECT_EQ(wave_count(), 24);
    EXPECT_EQ(flame_count(), 15);
    EXPECT_EQ(display_count(), 8);
}

TEST_F(EffectTableTest, WaveIndexWrapsBothWays) {
    // Index 24 is one past the last wave and wraps to 0.
    select_wave(24);
    EXPECT_EQ(settings.current_wave, 0);
    EXPECT_EQ(wave_fn, wave_table[0].run);
    select_wave(-1);
    EXPECT_EQ(settings.current_wave, 23);
    // In C++, -25 % 24 is -1, and adding 24 gives 23; likewise 32767 % 24 is 7.
    select_wave(-25);  // remainder -1, then wrapped
    EXPECT_EQ(settings.current_wave, 23);
    select_wave(32767);
    EXPECT_EQ(settings.current_wave, 32767 % 24);
}

TEST_F(EffectTableTest, DisabledEntriesAreSkippedForward) {
    wave_table[3].enabled = 0;
    wave_table[4].enabled = 0;
    // The search moves forward past disabled entries 3 and 4 to entry 5.
    select_wave(3);
    EXPECT_EQ(settings.current_wave, 5);

    display_table[7].enabled = 0;
    // When the last entry is disabled, the search wraps to 0; for flames, entries 14 and 0 are
    // skipped, leaving 1.
    EXPECT_EQ(select_display(7), 0);

    flame_table[14].enabled = 0;
    flame_table[0].enabled = 0;
    EXPECT_EQ(select_flame(14), 1);
}

TEST_F(EffectTableTest, AllDisabledKeepsTheRequestedEntry) {
    // With no entry enabled, the search keeps the requested index instead of looping forever.
    for (int i = 0; i < wave_count(); ++i)
        wave_table[i].enabled = 0;
    select_wave(3);
    EXPECT_EQ(settings.current_wave, 3);
    EXPECT_EQ(wave_fn, wave_table[3].run);
}

TEST_F(EffectTableTest, NextWaveWrapsToTheFirstEnabled) {
    wave_table[0].enabled = 0;
    select_wave(23);
    next_wave();
    EXPECT_EQ(settings.current_wave, 1);
}

TEST_F(EffectTableTest, NextEnabledNormalisesNegativeIndices) {
    // -1 and -31 (remainder -1) both normalise to 14; 16 wraps to 1.
    EXPECT_EQ(next_enabled(flame_table, flame_count(), -1), 14);
    EXPECT_EQ(next_enabled(flame_table, flame_count(), -31), 14);
    EXPECT_EQ(next_enabled(flame_table, flame_count(), 16), 1);
}

TEST_F(EffectTableTest, NamesAreTerminatedAndShort) {
    for (const EffectEntry* table : {wave_table, flame_table, display_table}) {
        // Each table is read up to its null-run terminator; every name fits in 20 characters, and
        // every entry starts enabled as 255.
        for (int i = 0; table[i].run != nullptr; ++i) {
            EXPECT_LE(std::char_traits<char>::length(table[i].name), 20u);
            EXPECT_EQ(table[i].enabled, 255);
        }
    }
}

}  // namespace
