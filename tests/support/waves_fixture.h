// Sample blocks and picture inspection shared by the wave, spectrum and audio tests.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/audio.h"

namespace waves_test {

// Every frame (l, r).
inline void fill_block(int l, int r) {
    for (int k = 0; k < kBlockFrames; ++k) {
        sample_block[2 * k] = static_cast<std::int16_t>(l);
        sample_block[2 * k + 1] = static_cast<std::int16_t>(r);
    }
}

inline void set_frame(int k, int l, int r) {
    sample_block[2 * k] = static_cast<std::int16_t>(l);
    sample_block[2 * k + 1] = static_cast<std::int16_t>(r);
}

// Both channels alternating a, b, a, b ...
inline void fill_alternating(int a, int b) {
    for (int k = 0; k < kBlockFrames; ++k)
        set_frame(k, k % 2 ? b : a, k % 2 ? b : a);
}

// Columns of `row` whose pixel differs from `background`.
std::vector<int> changed_columns(int row, std::uint8_t background);

}  // namespace waves_test
