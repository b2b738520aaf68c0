// Block moves of the display modes: 16 x 16 byte transposes, reversed and plain row copies,
// in SSE2 where the machine has it. Inline, so the strides fold into the callers' loops.
// The row copies with kTwice store each piece to `to` and to the same place of a second
// picture, `to2`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/pictures.h"

namespace displays {

// Transposes a 16 x 16 byte block: source row i starts at from + i * from_stride, and its
// byte j becomes byte i of destination row j, which starts at to + j * to_stride. Negative
// strides walk the rows upward.
inline void transpose16(const std::uint8_t* from, std::ptrdiff_t from_stride, std::uint8_t* to,
                        std::ptrdiff_t to_stride) {
#if defined(__SSE2__)
    // Each half (source columns 0-7, then 8-15) is done in eight registers. The first
    // interleave pairs source rows i and i + 8; three more rounds of the same interleave
    // rotate the (register, byte) index left by three bits, which swaps rows and columns.
    for (int half = 0; half < 16; half += 8) {
        __m128i a[8];
        __m128i b[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            const __m128i upper =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i * from_stride + half));
            const __m128i lower = _mm_loadl_epi64(
                reinterpret_cast<const __m128i*>(from + (i + 8) * from_stride + half));
            a[i] = _mm_unpacklo_epi8(upper, lower);
        }
#pragma GCC unroll 3
        for (int round = 0; round < 3; ++round) {
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 4]);
                b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 4]);
            }
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                a[i] = b[i];
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (half + j) * to_stride), a[j]);
        }
    }
#else
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            to[j * to_stride + i] = from[i * from_stride + j];
        }
    }
#endif
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Two 16 x 16 transposes side by side: source columns 0-15 become destination rows 0-15 and
// columns 16-31 rows 16-31, with the strides of `transpose16`. The same interleaves work on
// both halves of each register at once.
__attribute__((target("avx2"))) inline void transpose16x32(const std::uint8_t* from,
                                                           std::ptrdiff_t from_stride,
                                                           std::uint8_t* to,
                                                           std::ptrdiff_t to_stride) {
    for (int half = 0; half < 16; half += 8) {
        __m256i a[8];
        __m256i b[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            const __m256i upper =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i * from_stride));
            const __m256i lower =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + (i + 8) * from_stride));
            a[i] =
                half == 0 ? _mm256_unpacklo_epi8(upper, lower) : _mm256_unpackhi_epi8(upper, lower);
        }
#pragma GCC unroll 3
        for (int round = 0; round < 3; ++round) {
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                b[2 * i] = _mm256_unpacklo_epi8(a[i], a[i + 4]);
                b[2 * i + 1] = _mm256_unpackhi_epi8(a[i], a[i + 4]);
            }
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                a[i] = b[i];
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (half + j) * to_stride),
                             _mm256_castsi256_si128(a[j]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (16 + half + j) * to_stride),
                             _mm256_extracti128_si256(a[j], 1));
        }
    }
}
#endif

#if defined(__SSE2__)
template <bool kTwice>
inline void store16(std::uint8_t* to, std::uint8_t* to2, int at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
    if constexpr (kTwice)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to2 + at), bytes);
}
#endif

// to[i] = from[count - 1 - i] for i = 0..count - 1; count is a multiple of 16.
template <bool kTwice = false>
inline void reverse_bytes(std::uint8_t* to, std::uint8_t* to2, const std::uint8_t* from,
                          int count) {
#if defined(__SSE2__)
    for (int i = 0; i < count; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16 - i));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
        store16<kTwice>(to, to2, i, v);
    }
#else
    for (int i = 0; i < count; ++i) {
        to[i] = from[count - 1 - i];
        if constexpr (kTwice)
            to2[i] = from[count - 1 - i];
    }
#endif
}

// Copies `count` bytes (a multiple of 32) between buffers that do not overlap, 32 bytes a
// step: two 16-byte moves in the baseline build, one 32-byte move when inlined into an AVX2
// build. Short copies of a fixed size are otherwise inlined as a string move, whose
// start-up cost dominates.
template <bool kTwice = false>
inline void copy_bytes(std::uint8_t* to, std::uint8_t* to2, const std::uint8_t* from, int count) {
#if defined(__GNUC__) || defined(__clang__)
    using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
    for (int i = 0; i < count; i += 32) {
        Bytes32 bytes;
        std::memcpy(&bytes, from + i, sizeof bytes);
        std::memcpy(to + i, &bytes, sizeof bytes);
        if constexpr (kTwice)
            std::memcpy(to2 + i, &bytes, sizeof bytes);
    }
#else
    std::memcpy(to, from, static_cast<std::size_t>(count));
    if constexpr (kTwice)
        std::memcpy(to2, from, static_cast<std::size_t>(count));
#endif
}

}  // namespace displays
