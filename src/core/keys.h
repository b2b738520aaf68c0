// Single-key commands and random changes.
#pragma once

#include <cstdint>

// The command code of the newest typed key, 0 when none was waiting.
std::int16_t read_key();
// Carries out the command of `code` (0: the run ended by itself).
void act_on_key(std::int16_t code);
void random_change();
void paste_picture();

// The rectangle of a paste after clipping to the picture: w and h are cut so that both the
// source and the destination rectangle stay inside, and w is made even.
struct PasteRectangle {
    int x1, y1, x2, y2, w, h;
};
PasteRectangle clip_paste_rectangle(PasteRectangle rectangle);
