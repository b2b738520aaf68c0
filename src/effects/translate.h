// Translation tables: per-frame remapping of the picture through a table of positions.
#pragma once

#include <cstdint>

// 1 + the number of loaded tables; 0 when translation is unavailable.
extern std::int16_t table_choices;

void load_tables();
void apply_table();
void next_table();
void random_table();
