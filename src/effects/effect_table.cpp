/*
 * Keeps the wave, flame and display tables' entry counts and active function pointers. A count of
 * -1 means the table is not yet counted, and the first count call scans it. Each select call wraps
 * the index into range, moves forward to an enabled entry and points the table's function pointer
 * at it.
 */
#include "effects/effect_table.h"

#include "config/settings.h"
#include "pc/machine/services.h"

std::int16_t numwaves = -1;
std::int16_t numflames = -1;
std::int16_t numdisplays = -1;

EffectFunction wave_fn = nullptr;
EffectFunction flame_fn = nullptr;
EffectFunction display_fn = nullptr;

namespace {

// Counts the table on first use; an empty table is an impossible state.
int counted(const EffectEntry* table, std::int16_t& count, const char* expression,
            const char* module, int line) {
    // A negative count means the table is uncounted, so the scan to the terminating null entry
    // runs only once per reset.
    if (count < 0) {
        std::int16_t n = 0;
        while (table[n].run != nullptr) {
            ++n;
        }
        count = n;
        if (count == 0) {
            assertion_failed(expression, module, line);
        }
    }
    return count;
}

// Remainder with the sign of the index, then the enabled-entry search.
int normalise(const EffectEntry* table, int count, int index) {
    return next_enabled(table, count, index % count);
}

}  // namespace

int wave_count() {
    return counted(wave_table, numwaves, "numwaves", "modes", 544);
}
int flame_count() {
    return counted(flame_table, numflames, "numflames", "flames", 111);
}
int display_count() {
    return counted(display_table, numdisplays, "numdisplays", "display", 111);
}

int next_enabled(const EffectEntry* table, int count, int index) {
    // The caller's `%` can leave a negative remainder: index -1 with count 15 stays -1, and adding
    // 15 gives 14.
    while (index < 0) {
        index += count;
    }
    index %= count;
    const int start = index;
    do {
        if (table[index].enabled != 0) {
            return index;
        }
        index = (index + 1) % count;
    } while (index != start);
    // With every entry off, the wrapped start index is still selected.
    return start;
}

void select_wave(int index) {
    const int i = normalise(wave_table, wave_count(), index);
    settings.current_wave = static_cast<std::int16_t>(i);
    wave_fn = wave_table[i].run;
}

void next_wave() {
    // Wraps before selecting: current 4 of 5 waves gives 0.
    select_wave((settings.current_wave + 1) % wave_count());
}

int select_flame(int index) {
    const int i = normalise(flame_table, flame_count(), index);
    flame_fn = flame_table[i].run;
    return i;
}

int select_display(int index) {
    const int i = normalise(display_table, display_count(), index);
    display_fn = display_table[i].run;
    return i;
}

void reset_effect_tables() {
    for (EffectEntry* table : {wave_table, flame_table, display_table}) {
        for (int i = 0; table[i].run != nullptr; ++i) {
            table[i].enabled = 255;
        }
    }
    // Back to -1 so the next count call scans the tables again.
    numwaves = numflames = numdisplays = -1;
    wave_fn = flame_fn = display_fn = nullptr;
}
