// The three effect tables (waves, flames, displays) and the selection that skips entries
// switched off.
#pragma once

#include <cstdint>

using EffectFunction = void (*)();

struct EffectEntry {
    EffectFunction run;    // null only in the terminating entry
    std::uint8_t enabled;  // 0 off, anything else on (built-in 255)
    char name[21];
};

// Each table ends with {nullptr, 0, "<BAD>"}. Defined by the wave, flame and display modules.
extern EffectEntry wave_table[];
extern EffectEntry flame_table[];
extern EffectEntry display_table[];

extern std::int16_t numwaves;
extern std::int16_t numflames;
extern std::int16_t numdisplays;

extern EffectFunction wave_fn;
extern EffectFunction flame_fn;
extern EffectFunction display_fn;

void select_wave(int index);
void next_wave();
int select_flame(int index);
int select_display(int index);
// The first enabled entry at or after `index` (wrapping); the start index when all are off.
// `count` is the table's entry count.
int next_enabled(const EffectEntry* table, int count, int index);
// Counts of the three tables (counting them on first use).
int wave_count();
int flame_count();
int display_count();

// Every entry enabled, counts and function pointers back to their start-up values.
void reset_effect_tables();
