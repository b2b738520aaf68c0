// Waves that keep a position drifting with the sound: "FireFlies", "Zippy 1", "Zippy 2".
#include "effects/wave_draw.h"
#include "effects/waves.h"

using namespace wave_draw;

namespace {

// A step of -4..4 chosen by a sample value.
int firefly_step(int v) {
    return v % 9 - 4;
}

// A moved position: a negative column gets one width added, a negative row 200 rows, then
// both are reduced into the picture.
int firefly_column(int x) {
    return wrap(x < 0 ? x + 320 : x, 320);
}
int firefly_row(int y) {
    return wrap(y < 0 ? y + 200 : y, 204);
}

// Moves one point by the differences between successive samples of one channel, even
// frames along the row, odd frames along the column, leaving a dot at every step.
// `row_sign` is -1 for channel 1, whose row moves against the samples.
template <bool kHalve>
void zippy_channel(int channel, std::int16_t& x_state, std::int16_t& y_state, int row_sign,
                   const Colours& colour) {
    int x = wrap(x_state, 320);
    int y = wrap(y_state, 204);
    int prev = sample(0, channel);
    for (int k = 0; k < kBlockFrames - 2; k += 2) {
        int v = sample(k, channel);
        x += kHalve ? (v - prev) >> 1 : v - prev;
        prev = v;
        if (x < 0)
            x = 319;
        x %= 320;
        plot(x, y, colour(v));

        v = sample(k + 1, channel);
        y += row_sign * (kHalve ? (v - prev) >> 1 : v - prev);
        prev = v;
        if (y < 0)
            y = 203;
        y %= 204;
        plot(x, y, colour(v));
    }
    x_state = static_cast<std::int16_t>(x);
    y_state = static_cast<std::int16_t>(y);
}

template <bool kHalve>
void zippy(WavePosition& pos) {
    const Colours colour;
    zippy_channel<kHalve>(0, pos.x0, pos.y0, 1, colour);
    zippy_channel<kHalve>(1, pos.x1, pos.y1, -1, colour);
}

}  // namespace

// Each channel plotted against itself 80 frames later, as a cloud placed at a position
// that wanders with the first samples of the block.
void wave_fireflies() {
    WavePosition& pos = firefly_pos;
    const int y0 = firefly_row(pos.y0 + firefly_step(left(1)));
    const int x1 = firefly_column(pos.x1 + firefly_step(right(0)));
    const int y1 = firefly_row(pos.y1 + firefly_step(right(1)));
    const int x0 = firefly_column(pos.x0 + firefly_step(left(0)));
    pos = {static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
           static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)};

    const Colours colour;
    for (int k = 0; k < kBlockFrames; ++k) {
        const int m = (k + 80) % kBlockFrames;
        const int l = left(k);
        const int r = right(k);
        plot((left(m) / 4 + x0) % 320, (l / 4 + y0) % 200, colour(l));
        plot((right(m) / 4 + x1) % 320, (r / 4 + y1) % 200, colour(r));
    }
}

void wave_zippy1() {
    zippy<true>(zippy1_pos);
}
void wave_zippy2() {
    zippy<false>(zippy2_pos);
}
