// Ten colour tables mapping a sample value to a palette index (low byte used).
#pragma once

#include <cstdint>

extern std::int16_t colour_table[10][256];

void build_colour_tables();
