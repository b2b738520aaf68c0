// The kernels are flat loops over the picture; let the vectoriser take them at any -O level
// (the default -O2 cost model skips loops whose length is not a multiple of the vector).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

#include "effects/flames.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/effect_table.h"
#include "effects/flame_kernels.h"
#include "effects/pictures.h"

using flames::climb;
using flames::decay;
using flames::kRow;
using flames::less_one;
using flames::rise;
using flames::sink;

namespace {

// Store range of the flames that move the picture up one row: visited positions 320..64955,
// stored 320 positions higher.
constexpr int kRiseFirst = 0;
constexpr int kRiseLast = 64955 - kRow;
// "Water" raises the upper half only: visited 320..32957.
constexpr int kWaterRiseLast = 32957 - kRow;

// Rules of the upward flames, given s = P + p for the visited position p.
inline std::uint16_t sum16(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return static_cast<std::uint16_t>(a + b + c + d);
}
inline std::uint16_t up_sum(const std::uint8_t* s) {
    return static_cast<std::uint16_t>(s[-1] + s[0] + s[1] + s[kRow]);
}
inline std::uint16_t left_sum(const std::uint8_t* s) {
    return static_cast<std::uint16_t>(s[-kRow + 1] + s[0] + s[1] + s[kRow]);
}
// The "Subtle" flames take their sums modulo 256.
inline std::uint16_t low_byte(std::uint16_t sum) {
    return static_cast<std::uint8_t>(sum);
}

// "Right Slow": visited p = 321..64956, new value at q = p - 320 is
// D[P[q-1] + P[q+319] + P[q+320] + P[q+640]]. In every pair (q odd, q + 1) the first value
// reads P[q-1], which the previous pair has just stored, and the second reads P[q], which its
// own pair stores only afterwards. So an even position takes only old values, and an odd
// position takes the new value of the even position before it.
constexpr int kDriftFirst = 321 - kRow;
constexpr int kDriftLast = 64956 - kRow;

template <bool kSubtle>
inline std::uint8_t drift_value(unsigned left, const std::uint8_t* at) {
    const unsigned sum = left + at[kRow - 1] + at[kRow] + at[2 * kRow];
    return decay(static_cast<std::uint16_t>(kSubtle ? sum & 0xFF : sum));
}

// The pair steps from q (odd) to kDriftLast, as the table has them.
template <bool kSubtle>
void drift_pairs(std::uint8_t* P, int q) {
    for (; q < kDriftLast; q += 2) {
        const std::uint8_t odd = drift_value<kSubtle>(P[q - 1], P + q);
        const std::uint8_t even = drift_value<kSubtle>(P[q], P + q + 1);
        P[q] = odd;
        P[q + 1] = even;
    }
}

#if defined(__SSE2__)
// The decay rule on sixteen 16-bit sums (two registers), giving sixteen bytes.
template <bool kSubtle>
inline __m128i decay_sums(__m128i low, __m128i high) {
    if (kSubtle) {
        const __m128i byte = _mm_set1_epi16(0xFF);
        low = _mm_and_si128(low, byte);
        high = _mm_and_si128(high, byte);
    }
    const __m128i quarter = _mm_packus_epi16(_mm_srli_epi16(low, 2), _mm_srli_epi16(high, 2));
    return _mm_subs_epu8(quarter, _mm_set1_epi8(1));
}

// Sixteen positions per step, starting odd, so the even positions are the odd bytes. All
// sixteen even values come from old pixels; the odd values take them shifted one byte up,
// with the last value stored by the step before in byte 0. Returns the first position left.
template <bool kSubtle>
int drift_vectors(std::uint8_t* P) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i even_bytes = _mm_set1_epi16(static_cast<short>(0xFF00));
    const auto load = [](const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    // Position 0 is never stored: its old value is also its new one.
    __m128i old_before = _mm_slli_si128(_mm_cvtsi32_si128(P[kDriftFirst - 1]), 15);
    __m128i new_before = old_before;
    int q = kDriftFirst;
    for (; q + 15 <= kDriftLast; q += 16) {
        const std::uint8_t* const s = P + q;
        const __m128i a = load(s + kRow - 1);
        const __m128i b = load(s + kRow);
        const __m128i c = load(s + 2 * kRow);
        const __m128i below_low =
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                          _mm_unpacklo_epi8(c, zero));
        const __m128i below_high =
            _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                          _mm_unpackhi_epi8(c, zero));
        const __m128i old = load(s);
        const __m128i old_left =
            _mm_or_si128(_mm_slli_si128(old, 1), _mm_srli_si128(old_before, 15));
        const __m128i even =
            decay_sums<kSubtle>(_mm_add_epi16(_mm_unpacklo_epi8(old_left, zero), below_low),
                                _mm_add_epi16(_mm_unpackhi_epi8(old_left, zero), below_high));
        const __m128i new_left =
            _mm_or_si128(_mm_slli_si128(even, 1), _mm_srli_si128(new_before, 15));
        const __m128i odd =
            decay_sums<kSubtle>(_mm_add_epi16(_mm_unpacklo_epi8(new_left, zero), below_low),
                                _mm_add_epi16(_mm_unpackhi_epi8(new_left, zero), below_high));
        const __m128i out =
            _mm_or_si128(_mm_and_si128(even_bytes, even), _mm_andnot_si128(even_bytes, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P + q), out);
        old_before = old;
        new_before = out;
    }
    return q;
}
#endif

template <bool kSubtle>
void right_drift(std::uint8_t* P) {
#if defined(__SSE2__)
    drift_pairs<kSubtle>(P, drift_vectors<kSubtle>(P));
#else
    drift_pairs<kSubtle>(P, kDriftFirst);
#endif
}

// "Water" pass 2 and "Water Subtle" pass 2: the lower half rebuilt from the row above each
// position, a plain average without decay.
template <bool kSubtle>
inline std::uint8_t water_fall(const std::uint8_t* s) {
    const unsigned sum = s[-kRow + 1] + s[0] + s[1] + s[-kRow];
    return static_cast<std::uint8_t>((kSubtle ? sum & 0xFF : sum) >> 2);
}

}  // namespace

void flame_up_slow() {
    rise(work_picture, kRiseFirst, kRiseLast,
         [](const std::uint8_t* s) { return decay(up_sum(s)); });
}

void flame_up_subtle() {
    rise(work_picture, kRiseFirst, kRiseLast,
         [](const std::uint8_t* s) { return decay(low_byte(up_sum(s))); });
}

void flame_slow_left() {
    rise(work_picture, kRiseFirst, kRiseLast,
         [](const std::uint8_t* s) { return decay(left_sum(s)); });
}

void flame_left_subtle() {
    rise(work_picture, kRiseFirst, kRiseLast,
         [](const std::uint8_t* s) { return decay(low_byte(left_sum(s))); });
}

void flame_right_slow() {
    right_drift<false>(work_picture);
}

void flame_right_subtle() {
    right_drift<true>(work_picture);
}

void flame_up_fast() {
    climb(work_picture, 0, 64319, [](const std::uint8_t* s) {
        return decay(sum16(s[0], s[kRow - 1], s[kRow], s[kRow + 1]));
    });
}

void flame_left_fast() {
    climb(work_picture, 1, 64320, [](const std::uint8_t* s) {
        return decay(sum16(s[0], s[kRow + 1], s[kRow + 1], s[kRow]));
    });
}

void flame_right_fast() {
    climb(work_picture, 1, 64320, [](const std::uint8_t* s) {
        return decay(sum16(s[0], s[kRow - 1], s[kRow - 1], s[kRow]));
    });
}

void flame_water() {
    std::uint8_t* const P = work_picture;
    rise(P, kRiseFirst, kWaterRiseLast, [](const std::uint8_t* s) { return decay(up_sum(s)); });
    // Visited 64319 down to 32002, stored 320 positions lower.
    sink(P, 32002 + kRow, 64319 + kRow, [](const std::uint8_t* s) { return water_fall<false>(s); });
}

void flame_water_subtle() {
    std::uint8_t* const P = work_picture;
    rise(P, kRiseFirst, kWaterRiseLast,
         [](const std::uint8_t* s) { return decay(low_byte(up_sum(s))); });
    // Visited 64636 down to 32319, stored 320 positions lower (down into row 202).
    sink(P, 32319 + kRow, 64636 + kRow, [](const std::uint8_t* s) { return water_fall<true>(s); });
}

void flame_skyline() {
    // s = 0 gives 0, else (s - 1) div 4, which is (s + 3) div 4 - 1: the decay rule of s + 3.
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        return decay(static_cast<std::uint16_t>(sum16(s[-1], s[0], s[0], s[1]) + 3));
    });
}

void flame_weird() {
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        return less_one(static_cast<std::uint8_t>(s[0] | s[-1] | s[1] | s[kRow]));
    });
}

void flame_zzz() {
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        const auto sum = static_cast<std::uint8_t>(s[-1] + s[kRow]);  // modulo 256
        return less_one(static_cast<std::uint8_t>(sum >> 1));
    });
}

void flame_fade() {
    std::uint8_t* const P = work_picture;
    for (int p = 320; p <= 64955; ++p) {
        P[p] = static_cast<std::uint8_t>(P[p] > 2 ? P[p] - 2 : 0);
    }
}

EffectEntry flame_table[] = {
    {flame_slow_left, 255, "Slow Left"},
    {flame_left_subtle, 255, "Left Subtle"},
    {flame_left_fast, 255, "Left Fast"},
    {flame_up_slow, 255, "Up Slow"},
    {flame_up_subtle, 255, "Up Subtle"},
    {flame_up_fast, 255, "Up Fast"},
    {flame_right_slow, 255, "Right Slow"},
    {flame_right_subtle, 255, "Right Subtle"},
    {flame_right_fast, 255, "Right Fast"},
    {flame_water, 255, "Water"},
    {flame_water_subtle, 255, "Water Subtle"},
    {flame_skyline, 255, "Skyline"},
    {flame_weird, 255, "Weird"},
    {flame_zzz, 255, "Zzz"},
    {flame_fade, 255, "Fade"},
    {nullptr, 0, "<BAD>"},
};
