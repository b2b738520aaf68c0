// The kernels are flat loops over rows; let the vectoriser take them at any -O level.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

#include "effects/column_bars.h"

#include <algorithm>

#include "effects/vector_level.h"

namespace column_bars {

namespace {

// Whether y lies in top..bottom, as an all-ones or all-zero byte.
inline std::uint8_t inside(std::uint8_t top, std::uint8_t bottom, std::uint8_t y) {
    // Uses & instead of &&, so the test has no branch. An empty stroke (top > bottom) never
    // matches.
    return ((top <= y) & (y <= bottom)) ? 0xFF : 0x00;
}

// A per-byte select with no branch, which the vectoriser can turn into blends.
inline std::uint8_t choose(std::uint8_t mask, std::uint8_t if_set, std::uint8_t otherwise) {
    return static_cast<std::uint8_t>((if_set & mask) | (otherwise & ~mask));
}

// Each pixel takes the second stroke's colour if it lies inside it, else the first stroke's, else
// keeps its value. This matches drawing every first stroke and then each second one.
void paint_pairs(const StrokePairs* strokes, int first_row, int last_row) {
    for (int y = first_row; y <= last_row; ++y) {
        std::uint8_t* const row = work_picture + kPictureWidth * y;
        const auto yy = static_cast<std::uint8_t>(y);
        for (int x = 0; x < kPictureWidth; ++x) {
            const std::uint8_t first = inside(strokes->top[0][x], strokes->bottom[0][x], yy);
            const std::uint8_t second = inside(strokes->top[1][x], strokes->bottom[1][x], yy);
            const std::uint8_t under = choose(first, strokes->colour[0][x], row[x]);
            row[x] = choose(second, strokes->colour[1][x], under);
        }
    }
}

// Row base - j is painted where height[x] > j. A height of 3 paints rows base, base - 1 and base -
// 2.
void paint_graded(const std::uint8_t* height, int base, const std::uint8_t* row_colour, int rows) {
    for (int j = 0; j < rows; ++j) {
        std::uint8_t* const row = work_picture + kPictureWidth * (base - j);
        const std::uint8_t colour = row_colour[j];
        const auto jj = static_cast<std::uint8_t>(j);
        for (int x = 0; x < kPictureWidth; ++x) {
            row[x] = height[x] > jj ? colour : row[x];
        }
    }
}

}  // namespace

// If every stroke is empty, first_row stays kPictureRows and last_row stays -1, so no row is
// painted.
void draw_stroke_pairs(const StrokePairs& strokes) {
    int first_row = kPictureRows;
    int last_row = -1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int x = 0; x < kPictureWidth; ++x) {
            if (strokes.top[pass][x] <= strokes.bottom[pass][x]) {
                first_row = std::min<int>(first_row, strokes.top[pass][x]);
                last_row = std::max<int>(last_row, strokes.bottom[pass][x]);
            }
        }
    }
    last_row = std::min(last_row, kPictureRows - 1);
    vector_level::run_best<paint_pairs>(&strokes, first_row, last_row);
}

// Walks as many rows as the tallest bar, capped at base + 1 so that row base - j never goes above
// row 0. With base 100 and height 128, it walks j = 0..100.
void draw_graded_bars(const std::uint8_t* height, int base, const std::uint8_t* row_colour) {
    const int rows = *std::max_element(height, height + kPictureWidth);
    vector_level::run_best<paint_graded>(height, base, row_colour, std::min(rows, base + 1));
}

}  // namespace column_bars
