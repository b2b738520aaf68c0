// Waves built from points and bars: "Dot HS", "Dot HL", "Line VW", "Dot VL", "Dot VS",
// "Spike S", "Spike L", "Falling", "Lissa".
#include <algorithm>
#include <cstdlib>

#include "effects/column_bars.h"

#include "effects/wave_draw.h"
#include "effects/waves.h"

using namespace wave_draw;

namespace {

// Two horizontal dot traces: channel 0 in the left half, channel 1 in the right half, two
// frames per column, the value scaled down by `shift` (2: div 4, 1: div 2) above row 180.
void dots_horizontal(int shift) {
    const Colours colour;
    for (int k = 0; k < kBlockFrames; ++k) {
        const int l = left(k);
        const int r = right(k);
        plot(k / 2, 180 - (l >> shift), colour(l));
        plot(160 + k / 2, 180 - (r >> shift), colour(r));
    }
}

// Two vertical dot traces either side of the centre column, one frame per row.
void dots_vertical(int shift) {
    const Colours colour;
    for (int k = 0; k < kVisibleRows; ++k) {
        const int l = left(k);
        const int r = right(k);
        plot(160 - (l >> shift), k, colour(l));
        plot(160 + (r >> shift), k, colour(r));
    }
}

}  // namespace

void wave_dot_hs() {
    dots_horizontal(2);
}
void wave_dot_hl() {
    dots_horizontal(1);
}
void wave_line_vw() {
    dots_vertical(2);
}
void wave_dot_vl() {
    dots_vertical(1);
}
void wave_dot_vs() {
    dots_vertical(2);
}

// Bars rising from the hidden row 200, half the amplitude high, graded through the first
// colour-table entries from the foot upward.
void wave_spike_s() {
    const Colours colour;
    // The two frames of a column draw the same colours at the same heights: the column shows
    // the taller bar.
    std::uint8_t height[kPictureWidth] = {};
    for (int k = 0; k < kBlockFrames; ++k) {
        const int hl = std::abs(128 - left(k)) / 2;
        const int hr = std::abs(128 - right(k)) / 2;
        height[k / 2] = static_cast<std::uint8_t>(std::max<int>(height[k / 2], hl));
        height[160 + k / 2] = static_cast<std::uint8_t>(std::max<int>(height[160 + k / 2], hr));
    }
    std::uint8_t row_colour[64];
    for (int j = 0; j < 64; ++j) {
        row_colour[j] = colour(j);
    }
    column_bars::draw_graded_bars(height, 200, row_colour);
}

// Bars as high as the amplitude, each in the colour of its amplitude; channel 0 first. The
// odd frame of a column draws over the even one.
void wave_spike_l() {
    const Colours colour;
    column_bars::StrokePairs bars;
    for (int channel = 0; channel < 2; ++channel) {
        const int base = channel == 0 ? 0 : 160;
        for (int k = 0; k < kBlockFrames; ++k) {
            const int a = std::abs(128 - sample(k, channel));
            bars.set(k % 2, base + k / 2, {static_cast<std::uint8_t>(201 - a), 200, colour(a)});
        }
    }
    column_bars::draw_stroke_pairs(bars);
}

// A two-row band that moves down one row per frame: the first half of the block on the
// lower row, the second half on the upper one.
void wave_falling() {
    fall_row = static_cast<std::int16_t>(wrap(fall_row + 1, 199));
    const Colours colour;
    const int row = fall_row;
    for (int k = 0; k < 160; ++k) {
        plot(k, row + 1, colour(left(k)));
        plot(160 + k, row + 1, colour(right(k)));
        plot(k, row, colour(left(160 + k)));
        plot(160 + k, row, colour(right(160 + k)));
    }
}

// Left against right; silence is the point (160, 100) and the vertical axis wraps.
void wave_lissa() {
    const Colours colour;
    for (int k = 0; k < kBlockFrames; ++k) {
        const int l = left(k);
        plot((right(k) + 32) % 320, (l + 172) % 200, colour(l));
    }
}
