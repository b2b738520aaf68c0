#include "effects/byte_gather.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/vector_level.h"

namespace {

// Eight independent look-ups, stored as one word (little-endian order).
inline void gather_eight(std::uint8_t* to, const std::uint8_t* from, const std::uint16_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t packed =
            std::uint64_t{from[at[0]]} | std::uint64_t{from[at[1]]} << 8 |
            std::uint64_t{from[at[2]]} << 16 | std::uint64_t{from[at[3]]} << 24 |
            std::uint64_t{from[at[4]]} << 32 | std::uint64_t{from[at[5]]} << 40 |
            std::uint64_t{from[at[6]]} << 48 | std::uint64_t{from[at[7]]} << 56;
        std::memcpy(to, &packed, sizeof packed);
    } else {
        for (int k = 0; k < 8; ++k) {
            to[k] = from[at[k]];
        }
    }
}

void gather_scalar(std::uint8_t* to, const std::uint8_t* from, const std::uint16_t* at, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        gather_eight(to + i, from, at + i);
    }
    for (; i < count; ++i) {
        to[i] = from[at[i]];
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The plain loop kept out of line, so it stays the baseline build when the AVX2 loop calls it.
__attribute__((noinline)) void gather_outline(std::uint8_t* to, const std::uint8_t* from,
                                              const std::uint16_t* at, int count) {
    gather_scalar(to, from, at, count);
}

// Tables that bend, scroll or zoom the picture take each group of sixteen neighbours from
// within a few bytes: when a group's entries span fewer than 32 bytes, one or two loads of
// the source and a byte shuffle build it. Other groups are looked up one by one.
__attribute__((target("avx2"))) void gather_avx2(std::uint8_t* to, const std::uint8_t* from,
                                                 int from_size, const std::uint16_t* at,
                                                 int count) {
    const __m128i all_ones = _mm_set1_epi16(-1);
    const __m128i fifteen = _mm_set1_epi8(15);
    // A scattered group and the few after it are looked up by the baseline loop, without
    // the test: a scattered table then costs little more than the plain loop.
    constexpr int kScatteredRun = 256;
    int i = 0;
    while (i + 16 <= count) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + 8));
        const int low = _mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu16(a, b))) & 0xFFFF;
        const int high = 0xFFFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu16(
                                       _mm_xor_si128(a, all_ones), _mm_xor_si128(b, all_ones)))) &
                                   0xFFFF);
        if (high - low >= 32) {
            const int run = std::min(kScatteredRun, count - i) & ~15;
            gather_outline(to + i, from, at + i, run);
            i += run;
            continue;
        }
        // The window [base, base + 32) holds every entry and stays inside the source.
        const int base = low + 32 <= from_size ? low : from_size - 32 > 0 ? from_size - 32 : 0;
        const __m128i offset = _mm_set1_epi16(static_cast<short>(base));
        const __m128i index = _mm_packus_epi16(_mm_sub_epi16(a, offset), _mm_sub_epi16(b, offset));
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + base));
        __m128i bytes = _mm_shuffle_epi8(first, index);
        if (high - base >= 16) {
            // Shuffle indices of 16..31 pick from the second load (their low four bits), the
            // others keep the first.
            const __m128i second =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + base + 16));
            const __m128i upper = _mm_cmpgt_epi8(index, fifteen);
            bytes = _mm_blendv_epi8(bytes, _mm_shuffle_epi8(second, index), upper);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
        i += 16;
    }
    gather_scalar(to + i, from, at + i, count - i);
}
#endif

}  // namespace

void gather_bytes(std::uint8_t* to, const std::uint8_t* from, [[maybe_unused]] int from_size,
                  const std::uint16_t* at, int count) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (vector_level::avx2_active() && from_size >= 32) {
        gather_avx2(to, from, from_size, at, count);
        return;
    }
#endif
    gather_scalar(to, from, at, count);
}
