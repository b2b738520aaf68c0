#include "host/recording/yuv_terms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every row length from empty to past two groups of sixteen, so the vector groups and the
// plain loop after them are both checked against the formulas, for both matrices.
TEST(YuvTerms, EveryPixelMatchesTheFormulasAtAnyRowLength) {
    for (const host::YuvMatrix* matrix : {&host::kFullRangeBt601, &host::kLimitedRangeBt709}) {
        const host::YuvMatrix& m = *matrix;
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
            host::rgb_row_terms(rgb.data(), width, m, luma.data(), u.data(), v.data());
            for (std::size_t x = 0; x < width; ++x) {
                const int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
                EXPECT_EQ(luma[x],
                          (m.luma[0] * r + m.luma[1] * g + m.luma[2] * b + m.luma_offset) >> 16)
                    << x;
                EXPECT_EQ(u[x], m.u[0] * r + m.u[1] * g + m.u[2] * b + m.chroma_rounding) << x;
                EXPECT_EQ(v[x], m.v[0] * r + m.v[1] * g + m.v[2] * b + m.chroma_rounding) << x;
            }
        }
    }
}

// The full-range matrix is JPEG's; the limited one puts black and white at 16 and 235 and
// leaves greys without colour.
TEST(YuvTerms, MatricesGiveTheirLevels) {
    struct Case {
        const host::YuvMatrix* matrix;
        std::uint8_t grey;
        int luma;
    };
    const Case cases[] = {
        {&host::kFullRangeBt601, 0, 0},        {&host::kFullRangeBt601, 255, 255},
        {&host::kLimitedRangeBt709, 0, 16},    {&host::kLimitedRangeBt709, 255, 235},
        {&host::kLimitedRangeBt709, 128, 126},
    };
    for (const Case& c : cases) {
        const std::uint8_t rgb[3] = {c.grey, c.grey, c.grey};
        std::uint8_t luma = 0;
        std::int32_t u = 1, v = 1;
        host::rgb_row_terms(rgb, 1, *c.matrix, &luma, &u, &v);
        EXPECT_EQ(luma, c.luma) << int{c.grey};
        EXPECT_EQ(host::chroma_from_sum(4 * u), 128) << int{c.grey};
        EXPECT_EQ(host::chroma_from_sum(4 * v), 128) << int{c.grey};
    }
    // Pure red in limited BT.709: Y 63, V 240 (rounded).
    const std::uint8_t red[3] = {255, 0, 0};
    std::uint8_t luma = 0;
    std::int32_t u = 0, v = 0;
    host::rgb_row_terms(red, 1, host::kLimitedRangeBt709, &luma, &u, &v);
    EXPECT_EQ(luma, 63);
    EXPECT_EQ(host::chroma_from_sum(4 * v), 240);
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
