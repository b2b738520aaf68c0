// Placeholder display table until the displays land.
#include "effects/effect_table.h"

namespace {
void no_display() {}
}  // namespace

EffectEntry display_table[] = {{no_display, 255, "Placeholder"}, {nullptr, 0, "<BAD>"}};
