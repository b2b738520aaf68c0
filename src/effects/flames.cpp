// The kernels are flat loops over the picture; let the vectoriser take them at any -O level
// (the default -O2 cost model skips loops whose length is not a multiple of the vector).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

#include "effects/flames.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effects/effect_table.h"
#include "effects/flame_kernels.h"
#include "effects/pictures.h"

using flames::climb;
using flames::decay;
using flames::kRow;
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
inline unsigned up_sum(const std::uint8_t* s) {
    return s[-1] + s[0] + s[1] + s[kRow];
}
inline unsigned left_sum(const std::uint8_t* s) {
    return s[-kRow + 1] + s[0] + s[1] + s[kRow];
}

// "Right Slow": visited p = 321..64956, new value at q = p - 320 is
// D[P[q-1] + P[q+319] + P[q+320] + P[q+640]]. In every pair (q odd, q + 1) the first value
// reads P[q-1], which the previous pair has just stored, and the second reads P[q], which its
// own pair stores only afterwards. So the even positions take only old values and each odd
// position takes the new value of the even position before it. Worked in rows of 320 stores
// (each starting on a pair), all reads of a row done before its stores.
template <bool kSubtle>
void right_drift(std::uint8_t* P) {
    constexpr int kFirst = 321 - kRow;
    constexpr int kLast = 64956 - kRow;
    const auto value = [](unsigned sum) { return decay(kSubtle ? sum & 0xFF : sum); };
    std::uint16_t below[kRow];    // P[q+319] + P[q+320] + P[q+640], old values
    std::uint8_t even[kRow + 1];  // even[k + 1]: the value for q = c + k if q is even
    std::uint8_t out[kRow];
    std::uint8_t previous = P[kFirst - 1];  // position 0 is never stored: its old value
    for (int c = kFirst; c <= kLast; c += kRow) {
        const int n = c + kRow - 1 <= kLast ? kRow : kLast - c + 1;
        const std::uint8_t* s = P + c;
        for (int k = 0; k < n; ++k) {
            below[k] = static_cast<std::uint16_t>(s[k + kRow - 1] + s[k + kRow] + s[k + 2 * kRow]);
            even[k + 1] = value(s[k - 1] + below[k]);
        }
        even[0] = previous;
        // Offsets k even are the odd positions (c is odd): they take the new value to their
        // left; offsets k odd are the even positions, already complete in `even`.
        for (int k = 0; k < n; ++k) {
            const unsigned chained = value(even[k] + below[k]);
            const unsigned complete = even[k + 1];
            const unsigned odd_offset = 0u - static_cast<unsigned>(k & 1);  // all ones if odd
            out[k] = static_cast<std::uint8_t>((complete & odd_offset) | (chained & ~odd_offset));
        }
        std::memcpy(P + c, out, static_cast<std::size_t>(n));
        previous = out[n - 1];
    }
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
         [](const std::uint8_t* s) { return decay(up_sum(s) & 0xFF); });
}

void flame_slow_left() {
    rise(work_picture, kRiseFirst, kRiseLast,
         [](const std::uint8_t* s) { return decay(left_sum(s)); });
}

void flame_left_subtle() {
    rise(work_picture, kRiseFirst, kRiseLast,
         [](const std::uint8_t* s) { return decay(left_sum(s) & 0xFF); });
}

void flame_right_slow() {
    right_drift<false>(work_picture);
}

void flame_right_subtle() {
    right_drift<true>(work_picture);
}

void flame_up_fast() {
    climb(work_picture, 0, 64319,
          [](const std::uint8_t* s) { return decay(s[0] + s[kRow - 1] + s[kRow] + s[kRow + 1]); });
}

void flame_left_fast() {
    climb(work_picture, 1, 64320,
          [](const std::uint8_t* s) { return decay(s[0] + 2u * s[kRow + 1] + s[kRow]); });
}

void flame_right_fast() {
    climb(work_picture, 1, 64320,
          [](const std::uint8_t* s) { return decay(s[0] + 2u * s[kRow - 1] + s[kRow]); });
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
         [](const std::uint8_t* s) { return decay(up_sum(s) & 0xFF); });
    // Visited 64636 down to 32319, stored 320 positions lower (down into row 202).
    sink(P, 32319 + kRow, 64636 + kRow, [](const std::uint8_t* s) { return water_fall<true>(s); });
}

void flame_skyline() {
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        const unsigned sum = s[-1] + 2u * s[0] + s[1];
        return static_cast<std::uint8_t>((sum - (sum != 0)) >> 2);
    });
}

void flame_weird() {
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        const unsigned v = s[0] | s[-1] | s[1] | s[kRow];
        return static_cast<std::uint8_t>(v == 0 ? 0 : v - 1);
    });
}

void flame_zzz() {
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        const unsigned v = ((s[-1] + s[kRow]) & 0xFF) >> 1;
        return static_cast<std::uint8_t>(v == 0 ? 0 : v - 1);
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
