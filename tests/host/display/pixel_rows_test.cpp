#include "host/display/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Both ways of converting a row give colours[index] for every pixel, whatever the row's
// length (short rows, whole and partial 64-pixel groups) and whichever indices (both table
// halves), and write nothing past the row.
TEST(IndexedColours, RowsMatchTheTableInEveryWay) {
    std::uint32_t colours[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        colours[i] = i * 2654435761u;
    }
    std::vector<std::uint8_t> indices(1000);
    std::uint32_t seed = 3;
    for (auto& index : indices) {
        seed = seed * 1103515245u + 12345u;
        index = static_cast<std::uint8_t>(seed >> 16);
    }
    for (const bool allow_wide : {false, true}) {
        const host::IndexedColours table(colours, allow_wide);
        for (const int count : {0, 1, 63, 64, 127, 128, 129, 320, 640, 999}) {
            std::vector<std::uint32_t> out(static_cast<std::size_t>(count) + 1, 0xDEADBEEF);
            table.convert(indices.data(), count, out.data());
            int wrong = 0;
            for (int i = 0; i < count; ++i) {
                wrong += out[static_cast<std::size_t>(i)] != colours[indices[i]] ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0) << count << " pixels" << (table.wide() ? ", wide" : "");
            EXPECT_EQ(out.back(), 0xDEADBEEF) << count << " pixels";
        }
    }
}

}  // namespace
