// Building blocks of the flames. P is the working picture as one flat array; a flame's result
// depends on the order it visits positions, and every kernel here reproduces that order
// exactly while working row by row so the compiler can vectorise the inner loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/pictures.h"

namespace flames {

constexpr int kRow = kPictureWidth;

// Sums of four pixels fit 16 bits; rules keep their sums in std::uint16_t and their results
// in bytes, so the vectoriser works on eight or sixteen pixels per register.

// One less, but never below 0.
inline std::uint8_t less_one(std::uint8_t v) {
    return static_cast<std::uint8_t>(v > 1 ? v : 1) - 1;
}

// The decay table's rule, max(s / 4 - 1, 0), as arithmetic (same values, no look-up); s is at
// most 1023.
inline std::uint8_t decay(std::uint16_t sum) {
    return less_one(static_cast<std::uint8_t>(sum >> 2));
}

// Copies n bytes between buffers that do not overlap. A fixed-size or bounded memcpy is
// inlined as a string move, whose start-up cost dominates rows of a few hundred bytes.
inline void copy_bytes(std::uint8_t* to, const std::uint8_t* from, int n) {
#if defined(__SSE2__)
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    }
    for (; k < n; ++k) {
        to[k] = from[k];
    }
#else
    std::memcpy(to, from, static_cast<std::size_t>(n));
#endif
}

// Stores f(P + q + 320) at every q of first..last in ascending order, in place. Valid for
// rules that read only positions q + 1 and beyond: those are not yet stored when q is
// computed, so every value comes from the previous picture, and a vector of stores never
// feeds a read of the same or a later vector.
template <typename Rule>
inline void rise(std::uint8_t* P, int first, int last, Rule rule) {
    for (int q = first; q <= last; ++q) {
        P[q] = rule(P + q + kRow);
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
        copy_bytes(P + q, row, n);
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
