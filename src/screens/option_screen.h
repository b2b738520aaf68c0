// The option screen on a given effect table (the F2, F3 and F4 screens use the built-in
// tables).
#pragma once

#include "effects/effect_table.h"

// Draws the screen for the first `count` entries of `table` and toggles entries by their
// key letter until Esc is pressed.
void run_option_screen(EffectEntry* table, int count, const char* title, int title_column);
