// Translation tables: per-frame remapping of the picture through a table of source
// positions, kept in the block store and fetched when selected.
#pragma once

#include <cstdint>

#include "platform/store.h"

constexpr int kMaxTables = 20;
constexpr int kTableHalfEntries = 32640;  // rows 0..101 or rows 102..203

// 1 + the number of loaded tables; 0 when translation is unavailable.
extern std::int16_t table_choices;
// Number (from 1) of the table in resident_tab; 0 when none.
extern std::int16_t resident_table;
// The store blocks of tables 1..20: first and second half.
extern StoreHandle tab_blocks[kMaxTables][2];
extern std::uint16_t resident_tab[2][kTableHalfEntries];

void load_tables();
// 1 on success, 0 when the file cannot be opened.
int load_table_file(const char* file_name);
void apply_table();
void next_table();
void random_table();

void reset_translation();
