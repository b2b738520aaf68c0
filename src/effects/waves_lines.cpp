// Waves built from connected segments: "Line HS", "Line HL", "Spike", "Walking",
// "Line VS", "Line VL", "Line X", "Lightning1", "Lightning2".
#include <algorithm>
#include <cstdlib>

#include "effects/column_bars.h"

#include "effects/wave_draw.h"
#include "effects/waves.h"

using namespace wave_draw;

namespace {

using Line = void (*)(std::int16_t, std::int16_t, std::int16_t, std::int16_t);

void line(Line draw, int a, int b, int at, int c) {
    draw(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), static_cast<std::int16_t>(at),
         static_cast<std::int16_t>(c));
}

// A vertical segment between rows a and b in either order, inside the picture.
column_bars::Stroke segment(int a, int b, std::uint8_t colour) {
    return {static_cast<std::uint8_t>(std::min(a, b)), static_cast<std::uint8_t>(std::max(a, b)),
            colour};
}

// Two horizontal connected traces above row 200, left half then right half; the right
// trace starts from the last value of the left one. Rows 200 - 255 / 2 and below: every
// segment lies inside the picture, the odd frame's drawn over the even one's.
void lines_horizontal(int shift) {
    const Colours colour;
    column_bars::StrokePairs strokes;
    int p = 128;
    for (int channel = 0; channel < 2; ++channel) {
        const int base = channel == 0 ? 0 : 160;
        for (int k = 0; k < kBlockFrames; ++k) {
            const int v = sample(k, channel);
            strokes.set(k % 2, base + k / 2,
                        segment(200 - (v >> shift), 200 - (p >> shift), colour(v)));
            p = v;
        }
    }
    column_bars::draw_stroke_pairs(strokes);
}

// Two vertical connected traces: channel 0 to the left of `centre`, channel 1 to the right.
void lines_vertical(int centre, int shift) {
    const Colours colour;
    int pl = 128;
    int pr = 128;
    for (int k = 0; k < kVisibleRows; ++k) {
        const int l = left(k);
        const int r = right(k);
        line(horizontal_line, centre - (l >> shift), centre - (pl >> shift), k, colour(l));
        pl = l;
        line(horizontal_line, centre + (r >> shift), centre + (pr >> shift), k, colour(r));
        pr = r;
    }
}

// A jagged vertical line in colour 255 from column `x`, stepping (v - 127) / `divisor`
// columns per row. It stops at the edges: a step past the right edge stays in column 319
// and, mirroring that, a step past the left edge stays in column 0 (taking column 319 there
// would draw a streak across the whole picture and jump the line to the other side).
void lightning(int channel, int x, int divisor) {
    for (int k = 0; k < kVisibleRows; ++k) {
        const int d = (sample(k, channel) - 127) / divisor;
        int n = x + d;
        if (n > 319)
            n = 319;
        if (n < 0)
            n = 0;
        line(horizontal_line, n, x, k, 255);
        x = n;
    }
}

}  // namespace

void wave_line_hs() {
    lines_horizontal(2);
}
void wave_line_hl() {
    lines_horizontal(1);
}

// The amplitude as a connected trace rising from row 200, both halves in one pass.
void wave_spike() {
    const Colours colour;
    column_bars::StrokePairs strokes;
    int p = 0;
    for (int channel = 0; channel < 2; ++channel) {
        const int base = channel == 0 ? 0 : 160;
        for (int k = 0; k < kBlockFrames; ++k) {
            const int a = std::abs(128 - sample(k, channel));
            strokes.set(k % 2, base + k / 2, segment(200 - a, 200 - p, colour(a)));
            p = a;
        }
    }
    column_bars::draw_stroke_pairs(strokes);
}

// "Line VS" around a column that moves right one step per frame; segments leaving the
// picture wholly come back on the other side.
void wave_walking() {
    walk_column = static_cast<std::int16_t>(wrap(walk_column + 1, 320));
    lines_vertical(walk_column, 2);
}

void wave_line_vs() {
    lines_vertical(160, 2);
}
void wave_line_vl() {
    lines_vertical(160, 1);
}

// Channel 0 left of column 160, then channel 1 right of column 120, continuing from the
// last value of channel 0; the traces overlap in columns 120..160.
void wave_line_x() {
    const Colours colour;
    int p = 128;
    for (int k = 0; k < kVisibleRows; ++k) {
        const int l = left(k);
        line(horizontal_line, 160 - l / 4, 160 - p / 4, k, colour(l));
        p = l;
    }
    for (int k = 0; k < kVisibleRows; ++k) {
        const int r = right(k);
        line(horizontal_line, 120 + r / 4, 120 + p / 4, k, colour(r));
        p = r;
    }
}

void wave_lightning1() {
    lightning(0, 100, 16);
    lightning(1, 200, 16);
}

void wave_lightning2() {
    lightning(0, 100, 32);
    lightning(1, 200, 32);
}
