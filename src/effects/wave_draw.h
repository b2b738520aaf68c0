// Helpers shared by the wave files: sample access, colour lookup and plotting. Internal to
// the waves.
#pragma once

#include <cstdint>

#include "audio/audio.h"
#include "config/settings.h"
#include "effects/pictures.h"
#include "palette/colour_tables.h"

namespace wave_draw {

// Sample value of frame k (0..319) of one channel. A driver only ever stores 0..255; other
// values are clamped so that no coordinate or table index derived from them can leave its
// buffer.
inline int sample(int k, int channel) {
    const int v = sample_block[2 * k + channel];
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
inline int left(int k) {
    return sample(k, 0);
}
inline int right(int k) {
    return sample(k, 1);
}

// The number of the colour table in use; a value outside 0..9 reads table 0.
inline int table_number() {
    const int t = settings.palette_table;
    return (t >= 0 && t < 10) ? t : 0;
}

// Reads the low byte of the colour table in use. Built once per wave call.
class Colours {
  public:
    Colours() : table_(colour_table[table_number()]) {}
    // i is a sample value or a value derived from one: 0..255.
    std::uint8_t operator()(int i) const { return static_cast<std::uint8_t>(table_[i]); }

  private:
    const std::int16_t* table_;
};

// Callers pass coordinates inside the 320 x 204 picture.
inline void plot(int x, int y, std::uint8_t c) {
    work_picture[kPictureWidth * y + x] = c;
}

// Non-negative remainder for any sign of v.
inline int wrap(int v, int n) {
    const int r = v % n;
    return r < 0 ? r + n : r;
}

}  // namespace wave_draw
