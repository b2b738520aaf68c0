/*
 * Fills colour_table with ten 256-entry curves of the sample value i, most of them built from its
 * distance a = |128 - i| from the middle. For example, table 0 falls from 256 to 0 and rises to
 * 254, and table 2 is i itself.
 */
#include "palette/colour_tables.h"

#include <cstdlib>

std::int16_t colour_table[10][256];

void build_colour_tables() {
    for (int i = 0; i < 256; ++i) {
        const int a = std::abs(128 - i);
        colour_table[0][i] = static_cast<std::int16_t>(2 * a);
        colour_table[1][i] = static_cast<std::int16_t>(255 - 2 * a);
        colour_table[2][i] = static_cast<std::int16_t>(i);
        colour_table[3][i] = static_cast<std::int16_t>(255 - i);
        colour_table[4][i] = static_cast<std::int16_t>(a + 127);
        colour_table[5][i] = static_cast<std::int16_t>(382 - a);
        colour_table[6][i] = static_cast<std::int16_t>(a + 127);
        colour_table[7][i] = static_cast<std::int16_t>(a < 64 ? 255 : 4 * a);
        colour_table[8][i] = static_cast<std::int16_t>(a);
        colour_table[9][i] = static_cast<std::int16_t>(255 - a);
    }
}
