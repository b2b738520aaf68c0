// The help screen drawn with a given wave table (the help key uses the built-in one).
#pragma once

#include "effects/effect_table.h"

void draw_help_screen(const EffectEntry* waves, int count);
