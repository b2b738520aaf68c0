/*
 * Fills the effect lookup tables at start-up; for example decay_table[10] = 10 / 4 - 1 = 1 and
 * sine_table[40] = 127.
 */
#include "core/tables.h"

#include <cmath>

std::uint8_t decay_table[1024];
std::int16_t sine_table[320];

void build_decay_table() {
    for (int i = 0; i < 1024; ++i) {
        const int value = i / 4 - 1;
        decay_table[i] = static_cast<std::uint8_t>(value > 0 ? value : 0);
    }
}

void build_sine_table() {
    for (int i = 0; i < 320; ++i) {
        sine_table[i] = static_cast<std::int16_t>(128.0 * std::sin(0.03927 * i));
    }
}
