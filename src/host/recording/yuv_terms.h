// Full-range BT.601 (as JPEG uses) in 16.16 fixed point: the luma of each RGB pixel, and the
// chroma terms that a 2x2 block sums before its shift.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// luma[x] = (19595 r + 38470 g + 7471 b + 32768) >> 16, u[x] = -11059 r - 21709 g + 32768 b
// and v[x] = 32768 r - 27439 g - 5329 b for the `width` pixels of `rgb` (three bytes each).
void rgb_row_terms(const std::uint8_t* rgb, std::size_t width, std::uint8_t* luma, std::int32_t* u,
                   std::int32_t* v);

// The chroma sample of a 2x2 block from the sum of its four pixels' terms.
inline std::uint8_t chroma_from_sum(int sum) {
    const int value = (sum >> 18) + 128;
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

}  // namespace host
