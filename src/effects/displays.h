// The display modes: the last stage of every frame, copying rows 0-199 of the working picture
// to video memory unchanged or through a mirror, split or rotation built in the spare
// picture. Reached through `display_table` / `display_fn` (effect_table.h).
#pragma once

#include <cstdint>

void display_upwards();
void display_downwards();
void display_split_out();
void display_split_in();
void display_kaleidoscope();
void display_rotate_mirror();
void display_rotate_mirror_2();
void display_rotate_kaleidoscope();

// Writes the 64,000-byte screen `screen` to video memory: at offset 0 of the mode 13h
// window, or with `vesa` on through VBE window positions 0 and 1 so that video memory holds
// it twice in succession.
void display_show(const std::uint8_t* screen);
