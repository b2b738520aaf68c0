// Lookup tables built at start-up for the effects.
#pragma once

#include <cstdint>

// entry i = max(i / 4 - 1, 0)
extern std::uint8_t decay_table[1024];
// entry i = trunc(128 * sin(0.03927 * i)): two periods over 320 entries
extern std::int16_t sine_table[320];

void build_decay_table();
void build_sine_table();
