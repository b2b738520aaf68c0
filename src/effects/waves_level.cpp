// Waves drawn through the sine table: "Rook" and "Quil Test" (rectified sine humps whose
// height follows the level of each channel) and the second "Dot VS".
#include <cstdlib>

#include "core/tables.h"
#include "effects/wave_draw.h"
#include "effects/waves.h"

using namespace wave_draw;

namespace {

// Average deviation of one channel from silence, scaled down by `divisor`, at most 199.
int gain(int channel, int divisor) {
    int sum = 0;  // at most 320 x 128
    for (int k = 0; k < kBlockFrames; ++k) {
        sum += std::abs(sample(k, channel) - 128);
    }
    const int g = sum / divisor;
    return g < 199 ? g : 199;
}

// Channel 0 in columns 0..159, channel 1 in 160..319: one rectified sine period each,
// rising from row 200, coloured point by point by the samples.
void humps(int divisor) {
    const int gl = gain(0, divisor);
    const int gr = gain(1, divisor);
    const Colours colour;
    for (int k = 0; k < 160; ++k) {
        const int h = std::abs(sine_table[k] * gl) / 256;
        plot(k, 200 - h, colour(left(k)));
    }
    for (int k = 160; k < kBlockFrames; ++k) {
        const int h = std::abs(sine_table[k] * gr) / 256;
        plot(k, 200 - h, colour(right(k)));
    }
}

// The colour at position 256 x table + sine[v] of the ten colour tables read as one
// sequence. A position before the first table (table 0 and a negative sine value) wraps to
// the end of the sequence, the upper part of the last table, just as every other table
// reads the upper part of the table before it.
std::uint8_t sine_colour(int table, int v) {
    const int position = wrap(256 * table + sine_table[v], 10 * 256);
    return static_cast<std::uint8_t>(colour_table[position / 256][position % 256]);
}

}  // namespace

void wave_rook() {
    humps(160);
}
void wave_quil_test() {
    humps(128);
}

// The points of "Line VW" coloured through the sine table.
void wave_dot_vs_sine() {
    const int table = table_number();
    for (int k = 0; k < kVisibleRows; ++k) {
        const int l = left(k);
        const int r = right(k);
        plot(160 - l / 4, k, sine_colour(table, l));
        plot(160 + r / 4, k, sine_colour(table, r));
    }
}
