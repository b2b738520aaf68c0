// Placeholder wave table until the waves land.
#include "effects/effect_table.h"

namespace {
void no_wave() {}
}  // namespace

EffectEntry wave_table[] = {{no_wave, 255, "Placeholder"}, {nullptr, 0, "<BAD>"}};
