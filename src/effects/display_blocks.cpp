/*
 * Out-of-line forms of the 16 x 16 transpose and the reversed copy over picture rows kPictureWidth
 * bytes apart. They use SSE2 when the build has it and byte loops otherwise.
 */
#include "effects/display_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/pictures.h"

namespace displays {

#if defined(__SSE2__)

// Byte j of source row row0 + row_step * i, counted from column col0, becomes byte pos + i of
// destination row to_row0 + to_row_step * j.
void transpose16(const std::uint8_t* from, int row0, int row_step, int col0, std::uint8_t* to,
                 int pos, int to_row0, int to_row_step) {
    __m128i a[16];
    __m128i b[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        a[i] = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(from + kPictureWidth * (row0 + row_step * i) + col0));
    }
    // Four rounds of the same interleave rotate the (vector, byte) index by four bits, which
    // swaps rows and columns.
#pragma GCC unroll 2
    for (int round = 0; round < 2; ++round) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 8]);
            b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 8]);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            a[2 * i] = _mm_unpacklo_epi8(b[i], b[i + 8]);
            a[2 * i + 1] = _mm_unpackhi_epi8(b[i], b[i + 8]);
        }
    }
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(to + kPictureWidth * (to_row0 + to_row_step * j) + pos),
            a[j]);
    }
}

// count must be a multiple of 16. Each 16-byte block, taken from the end, is reversed by swapping
// the bytes within each word, then the words within each half, then the two halves. With count 32,
// to[0..15] gets from[31] down to from[16].
void reverse_bytes(std::uint8_t* to, const std::uint8_t* from, int count) {
    for (int i = 0; i < count; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16 - i));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    }
}

#else

void transpose16(const std::uint8_t* from, int row0, int row_step, int col0, std::uint8_t* to,
                 int pos, int to_row0, int to_row_step) {
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* row = from + kPictureWidth * (row0 + row_step * i) + col0;
        for (int j = 0; j < 16; ++j) {
            to[kPictureWidth * (to_row0 + to_row_step * j) + pos + i] = row[j];
        }
    }
}

// This form accepts any count, not only multiples of 16.
void reverse_bytes(std::uint8_t* to, const std::uint8_t* from, int count) {
    for (int i = 0; i < count; ++i) {
        to[i] = from[count - 1 - i];
    }
}

#endif

}  // namespace displays
