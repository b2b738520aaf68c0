// Placeholder until the translation tables land.
#include "effects/translate.h"

std::int16_t table_choices = 0;

void load_tables() {}
void apply_table() {}
void next_table() {}
void random_table() {}
