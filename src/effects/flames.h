// The flames: in-place filters that smear, shift and fade the working picture once per frame
// before the wave draws. Reached through `flame_table` / `flame_fn` (effect_table.h).
#pragma once

void flame_slow_left();
void flame_left_subtle();
void flame_left_fast();
void flame_up_slow();
void flame_up_subtle();
void flame_up_fast();
void flame_right_slow();
void flame_right_subtle();
void flame_right_fast();
void flame_water();
void flame_water_subtle();
void flame_skyline();
void flame_weird();
void flame_zzz();
void flame_fade();
