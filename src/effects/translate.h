// Translation tables: per-frame remapping of the picture through a table of positions.
#pragma once

void load_tables();
void apply_table();
void next_table();
void random_table();
