// Building blocks of the flames. P is the working picture as one flat array; a flame's result
// depends on the order it visits positions, and every kernel here reproduces that order
// exactly while working row by row so the compiler can vectorise the inner loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effects/pictures.h"

namespace flames {

constexpr int kRow = kPictureWidth;

// The decay table's rule, max(s / 4 - 1, 0), as arithmetic (same values, no look-up).
inline std::uint8_t decay(unsigned sum) {
    const int value = static_cast<int>(sum >> 2) - 1;
    return static_cast<std::uint8_t>(value > 0 ? value : 0);
}

// Stores f(P + q + 320) at every q of first..last in ascending order. Valid for rules that
// read only positions q + 319 and beyond: those are never stored before they are read, so
// the result is a function of the previous picture alone. Each row of stores is computed
// into a small buffer first (reads of its own last pixel see the old value, as the visiting
// order has it), then copied in place.
template <typename Rule>
inline void rise(std::uint8_t* P, int first, int last, Rule rule) {
    std::uint8_t row[kRow];
    for (int q = first; q <= last; q += kRow) {
        const int n = last - q + 1 < kRow ? last - q + 1 : kRow;
        const std::uint8_t* const s = P + q + kRow;
        for (int k = 0; k < n; ++k) {
            row[k] = rule(s + k);
        }
        std::memcpy(P + q, row, static_cast<std::size_t>(n));
    }
}

// Stores f(P + q - 320) at every q of last..first in descending order. Valid for rules that
// read only positions q - 319 and below: those are stored after they are read. Worked in
// rows from the bottom up, each computed into a buffer and then copied in place.
template <typename Rule>
inline void sink(std::uint8_t* P, int first, int last, Rule rule) {
    std::uint8_t row[kRow];
    for (int q_end = last; q_end >= first; q_end -= kRow) {
        const int q = q_end - kRow + 1 > first ? q_end - kRow + 1 : first;
        const int n = q_end - q + 1;
        const std::uint8_t* const s = P + q - kRow;
        for (int k = 0; k < n; ++k) {
            row[k] = rule(s + k);
        }
        std::memcpy(P + q, row, static_cast<std::size_t>(n));
    }
}

// Stores f(P + p) at p for p = last down to first. The rule reads p itself and positions
// p + 319 and beyond, which a descending visit has already rewritten: every row therefore
// takes the new values of the rows beneath it. Column 0 may read column 319 of its own row
// (its left-below neighbour wraps there), which the descending visit stores before column 0,
// so each row does columns 1..319 first, then column 0.
template <typename Rule>
inline void climb(std::uint8_t* P, int first, int last, Rule rule) {
    int row_start = last - last % kRow;
    int high = last;
    while (high >= first) {
        const int low = row_start > first ? row_start : first;
        const int from = low == row_start ? low + 1 : low;
        for (int p = from; p <= high; ++p) {
            P[p] = rule(P + p);
        }
        if (low == row_start) {
            P[low] = rule(P + low);
        }
        high = row_start - 1;
        row_start -= kRow;
    }
}

}  // namespace flames
