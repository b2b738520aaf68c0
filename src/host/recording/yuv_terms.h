// RGB to YUV in 16.16 fixed point: the luma of each RGB pixel, and the chroma terms that a
// 2x2 block sums before its shift. Two matrices: full-range BT.601 (as JPEG and the Y4M
// videos use) and limited-range BT.709 (as the compressed videos are tagged).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Coefficients of red, green and blue, each within +-65534 (split into two 16-bit halves).
struct YuvMatrix {
    std::int32_t luma[3];
    std::int32_t luma_offset;  // the black level in 16.16, with the rounding
    std::int32_t u[3];
    std::int32_t v[3];
    std::int32_t chroma_rounding;  // added to each chroma term: a quarter of the sum's half
};

// Y = (19595 r + 38470 g + 7471 b + 32768) >> 16, U = (-11059 r - 21709 g + 32768 b) / 65536
// + 128, V = (32768 r - 27439 g - 5329 b) / 65536 + 128, the chroma rounded down (as the Y4M
// videos have always been written).
inline constexpr YuvMatrix kFullRangeBt601{
    {19595, 38470, 7471}, 32768, {-11059, -21709, 32768}, {32768, -27439, -5329}, 0};

// BT.709 with luma in 16..235 and chroma in 16..240: the full-range coefficients (0.2126,
// 0.7152, 0.0722; chroma halves of 1.8556 and 1.5748) times 219/255 and 224/255, each
// chroma row summing to 0 so that greys have no colour.
inline constexpr YuvMatrix kLimitedRangeBt709{{11966, 40254, 4064},
                                              (16 << 16) + 32768,
                                              {-6596, -22188, 28784},
                                              {28784, -26145, -2639},
                                              32768};

// luma[x] = (matrix.luma . rgb + matrix.luma_offset) >> 16, u[x] = matrix.u . rgb + r and
// v[x] = matrix.v . rgb + r (r: matrix.chroma_rounding) for the `width` pixels of `rgb` (three
// bytes each).
void rgb_row_terms(const std::uint8_t* rgb, std::size_t width, const YuvMatrix& matrix,
                   std::uint8_t* luma, std::int32_t* u, std::int32_t* v);

// The chroma sample of a 2x2 block from the sum of its four pixels' terms.
inline std::uint8_t chroma_from_sum(int sum) {
    const int value = (sum >> 18) + 128;
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

}  // namespace host
