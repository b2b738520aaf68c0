// Waves that draw one or two vertical strokes into every column ("Spike", "Spike S",
// "Spike L", "Line HS", "Line HL"), painted row by row: a column at a time would store one
// byte per 320-byte step, a row at a time stores whole vectors.
#pragma once

#include <cstdint>

#include "effects/pictures.h"

namespace column_bars {

// Rows top..bottom of one column (empty when top > bottom).
struct Stroke {
    std::uint8_t top = 1;
    std::uint8_t bottom = 0;
    std::uint8_t colour = 0;
};

// Two strokes per column, the second drawn over the first, all inside rows 0..203. The
// result is that of drawing every first stroke and then its column's second one.
struct StrokePairs {
    std::uint8_t top[2][kPictureWidth];
    std::uint8_t bottom[2][kPictureWidth];
    std::uint8_t colour[2][kPictureWidth];

    void set(int pass, int column, const Stroke& stroke) {
        top[pass][column] = stroke.top;
        bottom[pass][column] = stroke.bottom;
        colour[pass][column] = stroke.colour;
    }
};

void draw_stroke_pairs(const StrokePairs& strokes);

// Bars rising from row `base`: column x covers rows base - height[x] + 1..base, and the pixel
// `j` rows above the base takes colour row_colour[j] whichever column it is in. Heights are at
// most 128 and base - 127 stays inside the picture.
void draw_graded_bars(const std::uint8_t* height, int base, const std::uint8_t* row_colour);

}  // namespace column_bars
