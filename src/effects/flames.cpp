// Placeholder flame table until the flames land.
#include "effects/effect_table.h"

namespace {
void no_flame() {}
}  // namespace

EffectEntry flame_table[] = {{no_flame, 255, "Placeholder"}, {nullptr, 0, "<BAD>"}};
