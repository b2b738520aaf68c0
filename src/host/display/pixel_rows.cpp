#include "host/display/pixel_rows.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MORVANE_WIDE_ROWS 1
#endif

namespace host {
namespace {

// Below this many pixels a row is looked up one by one: loading the planes costs more.
constexpr int kWideRowMinimum = 128;

bool processor_has_byte_permutes() {
#if defined(MORVANE_WIDE_ROWS)
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512vbmi") != 0;
#else
    return false;
#endif
}

#if defined(MORVANE_WIDE_ROWS)
// Sixteen pixels from quarter kQuarter of the four planes' looked-up bytes: each byte is
// widened to 32 bits and shifted into its place. (The zero-masked forms of the intrinsics
// leave nothing undefined, which GCC 12 would warn about.)
template <int kQuarter>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i widened(__m512i bytes) {
    return _mm512_maskz_cvtepu8_epi32(0xFFFF,
                                      _mm512_maskz_extracti32x4_epi32(0xF, bytes, kQuarter));
}

template <int kQuarter>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void store_sixteen(
    __m512i b0, __m512i b1, __m512i b2, __m512i b3, std::uint32_t* out) {
    __m512i pixels = widened<kQuarter>(b0);
    pixels = _mm512_or_si512(pixels, _mm512_maskz_slli_epi32(0xFFFF, widened<kQuarter>(b1), 8));
    pixels = _mm512_or_si512(pixels, _mm512_maskz_slli_epi32(0xFFFF, widened<kQuarter>(b2), 16));
    pixels = _mm512_or_si512(pixels, _mm512_maskz_slli_epi32(0xFFFF, widened<kQuarter>(b3), 24));
    _mm512_storeu_si512(out, pixels);
}
#endif

}  // namespace

IndexedColours::IndexedColours(const std::uint32_t* colours, bool allow_wide) {
    std::copy_n(colours, 256, colours_);
    for (int i = 0; i < 256; ++i) {
        for (int b = 0; b < 4; ++b) {
            planes_[b][i] = static_cast<std::uint8_t>(colours[i] >> (8 * b));
        }
    }
    static const bool available = processor_has_byte_permutes();
    wide_ = allow_wide && available;
}

void IndexedColours::convert(const std::uint8_t* indices, int count, std::uint32_t* out) const {
    const int done = wide_ && count >= kWideRowMinimum ? convert_wide(indices, count, out) : 0;
    for (int i = done; i < count; ++i) {
        out[i] = colours_[indices[i]];
    }
}

#if defined(MORVANE_WIDE_ROWS)
// A byte permute over two registers looks up 128 entries of a plane; the index's top bit
// picks which half's result is kept.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int IndexedColours::convert_wide(
    const std::uint8_t* indices, int count, std::uint32_t* out) const {
    __m512i table[4][4];
#pragma GCC unroll 4
    for (int b = 0; b < 4; ++b) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            table[b][k] = _mm512_load_si512(planes_[b] + 64 * k);
        }
    }
    int i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i index = _mm512_loadu_si512(indices + i);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        __m512i bytes[4];
#pragma GCC unroll 4
        for (int b = 0; b < 4; ++b) {
            bytes[b] = _mm512_mask_blend_epi8(
                upper, _mm512_permutex2var_epi8(table[b][0], index, table[b][1]),
                _mm512_permutex2var_epi8(table[b][2], index, table[b][3]));
        }
        store_sixteen<0>(bytes[0], bytes[1], bytes[2], bytes[3], out + i);
        store_sixteen<1>(bytes[0], bytes[1], bytes[2], bytes[3], out + i + 16);
        store_sixteen<2>(bytes[0], bytes[1], bytes[2], bytes[3], out + i + 32);
        store_sixteen<3>(bytes[0], bytes[1], bytes[2], bytes[3], out + i + 48);
    }
    return i;
}
#else
int IndexedColours::convert_wide(const std::uint8_t*, int, std::uint32_t*) const {
    return 0;
}
#endif

}  // namespace host
