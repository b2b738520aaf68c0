#include "host/recording/yuv_terms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every row length from empty to past two groups of sixteen, so the vector groups and the
// plain loop after them are both checked against the formulas.
TEST(YuvTerms, EveryPixelMatchesTheFormulasAtAnyRowLength) {
    std::uint32_t seed = 99;
    for (std::size_t width = 0; width <= 40; ++width) {
        SCOPED_TRACE(width);
        std::vector<std::uint8_t> rgb(width * 3);
        for (std::uint8_t& byte : rgb) {
            seed = seed * 1103515245 + 12345;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
        if (width > 0) {  // the extremes of every channel
            rgb[0] = rgb[1] = rgb[2] = 255;
        }
        if (width > 1) {
            rgb[3] = 255, rgb[4] = 0, rgb[5] = 0;
        }
        std::vector<std::uint8_t> luma(width);
        std::vector<std::int32_t> u(width), v(width);
        host::rgb_row_terms(rgb.data(), width, luma.data(), u.data(), v.data());
        for (std::size_t x = 0; x < width; ++x) {
            const int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
            EXPECT_EQ(luma[x], (19595 * r + 38470 * g + 7471 * b + 32768) >> 16) << x;
            EXPECT_EQ(u[x], -11059 * r - 21709 * g + 32768 * b) << x;
            EXPECT_EQ(v[x], 32768 * r - 27439 * g - 5329 * b) << x;
        }
    }
}

// The sum of four pixels' terms spans exactly 0..255 after the shift; anything past it is
// clamped.
TEST(YuvTerms, ChromaOfASumIsClampedToAByte) {
    EXPECT_EQ(host::chroma_from_sum(0), 128);
    EXPECT_EQ(host::chroma_from_sum(4 * (32768 * 255)), 255);
    EXPECT_EQ(host::chroma_from_sum(4 * (-11059 * 255 - 21709 * 255)), 0);
    EXPECT_EQ(host::chroma_from_sum(1 << 18), 129);
    EXPECT_EQ(host::chroma_from_sum(1 << 30), 255);
    EXPECT_EQ(host::chroma_from_sum(-(1 << 30)), 0);
}

}  // namespace
