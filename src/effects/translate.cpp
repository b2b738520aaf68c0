// Placeholder until the translation tables land.
#include "effects/translate.h"

void load_tables() {}
void apply_table() {}
void next_table() {}
void random_table() {}
