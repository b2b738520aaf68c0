// Vector forms of the flame kernels of flame_kernels.h, over the byte vectors of
// byte_vectors.h. Each does whole vectors and returns where the scalar kernel takes over, or
// leaves a row's few last bytes to it.
#pragma once

#include <cstdint>

#include "effects/byte_vectors.h"
#include "effects/flame_kernels.h"

namespace flames {

#if defined(__x86_64__)

// `rise` for q = first.. in whole vectors; returns the first q left.
template <class B, typename Rule>
inline int rise_vectors(std::uint8_t* P, int first, int last, Rule rule) {
    int q = first;
    for (; q + B::kWidth - 1 <= last; q += B::kWidth) {
        B::store(P + q, rule(P + q + kRow));
    }
    return q;
}

// `climb` with the columns 1..319 of each row in vectors (they read only their own old value
// and the row beneath, which is final), then the rest of the row as `climb` does it. The
// last vector of a row is computed first and stored last, overlapping the one before it: its
// values come from the old row, as those of the vectors before it do.
template <class B, typename VectorRule, typename Rule>
inline void climb_vectors(std::uint8_t* P, int first, int last, VectorRule vector_rule, Rule rule) {
    int row_start = last - last % kRow;
    int high = last;
    while (high >= first) {
        const int low = row_start > first ? row_start : first;
        int p = low == row_start ? low + 1 : low;
        if (high - p + 1 >= B::kWidth) {
            const int tail = high - B::kWidth + 1;
            const typename B::V tail_value = vector_rule(P + tail);
            for (; p < tail; p += B::kWidth) {
                B::store(P + p, vector_rule(P + p));
            }
            B::store(P + tail, tail_value);
        } else {
            for (; p <= high; ++p) {
                P[p] = rule(P + p);
            }
        }
        if (low == row_start) {
            P[low] = rule(P + low);
        }
        high = row_start - 1;
        row_start -= kRow;
    }
}

// `sink` with each row computed in whole vectors, then one by one for the row's last
// bytes. A row's values come from the rows above it, which are not yet stored.
template <class B, typename VectorRule, typename Rule>
inline void sink_vectors(std::uint8_t* P, int first, int last, VectorRule vector_rule, Rule rule) {
    std::uint8_t row[kRow];
    for (int q_end = last; q_end >= first; q_end -= kRow) {
        const int q = q_end - kRow + 1 > first ? q_end - kRow + 1 : first;
        const int n = q_end - q + 1;
        const std::uint8_t* const s = P + q - kRow;
        int k = 0;
        for (; k + B::kWidth <= n; k += B::kWidth) {
            B::store(row + k, vector_rule(s + k));
        }
        for (; k < n; ++k) {
            row[k] = rule(s + k);
        }
        copy_bytes(P + q, row, n);
    }
}

#endif

}  // namespace flames
