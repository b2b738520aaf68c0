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
#include "effects/flame_vectors.h"
#include "effects/pictures.h"
#include "effects/vector_level.h"

using flames::climb;
using flames::decay;
using flames::kRow;
using flames::less_one;
using flames::rise;
using flames::sink;
#if defined(__x86_64__)
using byte_vectors::decay4;
using byte_vectors::decay4_low_byte;
using byte_vectors::Half;
using byte_vectors::half_sum;
using byte_vectors::minus_one;
using byte_vectors::quarter;
using flames::climb_vectors;
using flames::rise_vectors;
using flames::sink_vectors;
#endif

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
[[maybe_unused]] inline std::uint16_t up_sum(const std::uint8_t* s) {
    return static_cast<std::uint16_t>(s[-1] + s[0] + s[1] + s[kRow]);
}
[[maybe_unused]] inline std::uint16_t left_sum(const std::uint8_t* s) {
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

#if defined(__x86_64__)
// A vector of positions per step, starting odd, worked as 16-bit lanes: lane w holds the odd
// position q + 2w in its low byte and the even position after it in its high byte. Every
// even value comes from old pixels; the odd value of lane w takes the new even value of lane
// w - 1, the last lane of the step before for lane 0. Returns the first position left.
template <class B, bool kSubtle>
int drift_vectors(std::uint8_t* P) {
    using V = typename B::V;
    const V low_byte = B::splat16(0xFF);
    const auto decay16 = [&](V sum) {
        if constexpr (kSubtle) {
            sum = B::and_(sum, low_byte);
        }
        return B::sub_sat16(B::template shift_right16<2>(sum), B::splat16(1));
    };
    // Position 0 is never stored: its old value is also its new one.
    V even_before = B::splat16(P[kDriftFirst - 1]);
    int q = kDriftFirst;
    for (; q + B::kWidth - 1 <= kDriftLast; q += B::kWidth) {
        const std::uint8_t* const s = P + q;
        const V a = B::load(s + kRow - 1);
        const V b = B::load(s + kRow);
        const V c = B::load(s + 2 * kRow);
        const V old = B::load(s);
        const V below_odd =
            B::add16(B::add16(B::and_(a, low_byte), B::and_(b, low_byte)), B::and_(c, low_byte));
        const V below_even =
            B::add16(B::add16(B::template shift_right16<8>(a), B::template shift_right16<8>(b)),
                     B::template shift_right16<8>(c));
        const V even = decay16(B::add16(below_even, B::and_(old, low_byte)));
        const V odd = decay16(B::add16(below_odd, B::shift_in16(even_before, even)));
        B::store(P + q, B::or_(odd, B::template shift_left16<8>(even)));
        even_before = even;
    }
    return q;
}
#endif

// "Water" pass 2 and "Water Subtle" pass 2: the lower half rebuilt from the row above each
// position, a plain average without decay.
template <bool kSubtle>
inline std::uint8_t water_fall(const std::uint8_t* s) {
    const unsigned sum = s[-kRow + 1] + s[0] + s[1] + s[-kRow];
    return static_cast<std::uint8_t>((kSubtle ? sum & 0xFF : sum) >> 2);
}

// Vector rules: the same sums on whole vectors, s = P + p for the first visited position.
#if defined(__x86_64__)

// (a + 2b + c) div 4 is ((a + c) div 2 + b) div 2: the half lost first never carries.
template <class B>
inline typename B::V decay_double(typename B::V a, typename B::V b, typename B::V c) {
    return minus_one<B>(half_sum<B>(half_sum<B>(a, c).value, b).value);
}

template <class B, bool kSubtle>
inline typename B::V decay_vector(typename B::V a, typename B::V b, typename B::V c,
                                  typename B::V d) {
    return kSubtle ? decay4_low_byte<B>(a, b, c, d) : decay4<B>(a, b, c, d);
}

template <class B, bool kSubtle, int kFirst>
void rise_four(std::uint8_t* P, int first, int last) {
    // kFirst is the offset of the first neighbour: -1 (up) or -319 (left).
    const int q = rise_vectors<B>(P, first, last, [](const std::uint8_t* s) {
        return decay_vector<B, kSubtle>(B::load(s + kFirst), B::load(s), B::load(s + 1),
                                        B::load(s + kRow));
    });
    rise(P, q, last, [](const std::uint8_t* s) {
        const auto sum = static_cast<std::uint16_t>(s[kFirst] + s[0] + s[1] + s[kRow]);
        return decay(kSubtle ? low_byte(sum) : sum);
    });
}

template <class B, bool kSubtle>
void up(std::uint8_t* P) {
    rise_four<B, kSubtle, -1>(P, kRiseFirst, kRiseLast);
}
template <class B, bool kSubtle>
void left(std::uint8_t* P) {
    rise_four<B, kSubtle, -kRow + 1>(P, kRiseFirst, kRiseLast);
}
template <class B, bool kSubtle>
void drift(std::uint8_t* P) {
    drift_pairs<kSubtle>(P, drift_vectors<B, kSubtle>(P));
}

template <class B>
void up_fast(std::uint8_t* P) {
    climb_vectors<B>(
        P, 0, 64319,
        [](const std::uint8_t* s) {
            return decay4<B>(B::load(s), B::load(s + kRow - 1), B::load(s + kRow),
                             B::load(s + kRow + 1));
        },
        [](const std::uint8_t* s) {
            return decay(sum16(s[0], s[kRow - 1], s[kRow], s[kRow + 1]));
        });
}

// "Left Fast" (kSide = 1) and "Right Fast" (kSide = -1): the neighbour below on that side
// counts twice.
template <class B, int kSide>
void side_fast(std::uint8_t* P) {
    climb_vectors<B>(
        P, 1, 64320,
        [](const std::uint8_t* s) {
            return decay_double<B>(B::load(s), B::load(s + kRow + kSide), B::load(s + kRow));
        },
        [](const std::uint8_t* s) {
            return decay(sum16(s[0], s[kRow + kSide], s[kRow + kSide], s[kRow]));
        });
}

// "Water" (the upper half rises as "Up Slow" does, the lower half falls as a plain average
// of the row above) and "Water Subtle" (the same with sums modulo 256, over a lower half
// one row further down).
template <class B, bool kSubtle>
void water_vectors(std::uint8_t* P) {
    rise_four<B, kSubtle, -1>(P, kRiseFirst, kWaterRiseLast);
    const int first = (kSubtle ? 32319 : 32002) + kRow;
    const int last = (kSubtle ? 64636 : 64319) + kRow;
    sink_vectors<B>(
        P, first, last,
        [](const std::uint8_t* s) {
            const auto a = B::load(s - kRow + 1), b = B::load(s), c = B::load(s + 1),
                       d = B::load(s - kRow);
            if constexpr (kSubtle) {
                return B::shift_right_2(B::add(B::add(a, b), B::add(c, d)));
            } else {
                return quarter<B>(half_sum<B>(a, b), half_sum<B>(c, d));
            }
        },
        [](const std::uint8_t* s) { return water_fall<kSubtle>(s); });
}

// "Skyline": (a + 2b + c + 3) div 4 is ceil((ceil((a + c) / 2) + b) / 2), two byte
// averages rounding up.
template <class B>
void skyline_vectors(std::uint8_t* P) {
    const int q = rise_vectors<B>(P, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        return minus_one<B>(B::avg_up(B::avg_up(B::load(s - 1), B::load(s + 1)), B::load(s)));
    });
    rise(P, q, kRiseLast, [](const std::uint8_t* s) {
        return decay(static_cast<std::uint16_t>(sum16(s[-1], s[0], s[0], s[1]) + 3));
    });
}

// Runs a kernel on the working picture in SSE2, or in AVX2 or AVX-512 where the processor
// has it. The flames that climb row by row stay at AVX2: each row reads the row beneath it
// just stored, one byte off, and wider stores only make those reads wait longer.
template <void (*kSse2)(std::uint8_t*), void (*kAvx2)(std::uint8_t*),
          void (*kAvx512)(std::uint8_t*)>
void run_on_picture() {
    vector_level::run_widest<kSse2, kAvx2, kAvx512>(work_picture);
}
#endif

#if !defined(__x86_64__)
void water() {
    std::uint8_t* const P = work_picture;
    rise(P, kRiseFirst, kWaterRiseLast, [](const std::uint8_t* s) { return decay(up_sum(s)); });
    // Visited 64319 down to 32002, stored 320 positions lower.
    sink(P, 32002 + kRow, 64319 + kRow, [](const std::uint8_t* s) { return water_fall<false>(s); });
}

void water_subtle() {
    std::uint8_t* const P = work_picture;
    rise(P, kRiseFirst, kWaterRiseLast,
         [](const std::uint8_t* s) { return decay(low_byte(up_sum(s))); });
    // Visited 64636 down to 32319, stored 320 positions lower (down into row 202).
    sink(P, 32319 + kRow, 64636 + kRow, [](const std::uint8_t* s) { return water_fall<true>(s); });
}

void skyline() {
    // s = 0 gives 0, else (s - 1) div 4, which is (s + 3) div 4 - 1: the decay rule of s + 3.
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        return decay(static_cast<std::uint16_t>(sum16(s[-1], s[0], s[0], s[1]) + 3));
    });
}
#endif

void weird() {
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        return less_one(static_cast<std::uint8_t>(s[0] | s[-1] | s[1] | s[kRow]));
    });
}

void zzz() {
    rise(work_picture, kRiseFirst, kRiseLast, [](const std::uint8_t* s) {
        const auto sum = static_cast<std::uint8_t>(s[-1] + s[kRow]);  // modulo 256
        return less_one(static_cast<std::uint8_t>(sum >> 1));
    });
}

void fade() {
    std::uint8_t* const P = work_picture;
    for (int p = 320; p <= 64955; ++p) {
        P[p] = static_cast<std::uint8_t>(P[p] > 2 ? P[p] - 2 : 0);
    }
}

}  // namespace

// Each flame runs in the AVX2 build where the processor has it.
#if defined(__x86_64__)
using byte_vectors::Avx2;
using byte_vectors::Avx512;
using byte_vectors::Sse2;

void flame_up_slow() {
    run_on_picture<up<Sse2, false>, up<Avx2, false>, up<Avx512, false>>();
}
void flame_up_subtle() {
    run_on_picture<up<Sse2, true>, up<Avx2, true>, up<Avx512, true>>();
}
void flame_slow_left() {
    run_on_picture<left<Sse2, false>, left<Avx2, false>, left<Avx512, false>>();
}
void flame_left_subtle() {
    run_on_picture<left<Sse2, true>, left<Avx2, true>, left<Avx512, true>>();
}
void flame_right_slow() {
    run_on_picture<drift<Sse2, false>, drift<Avx2, false>, drift<Avx512, false>>();
}
void flame_right_subtle() {
    run_on_picture<drift<Sse2, true>, drift<Avx2, true>, drift<Avx512, true>>();
}
void flame_up_fast() {
    vector_level::run_either<up_fast<Sse2>, up_fast<Avx2>>(work_picture);
}
void flame_left_fast() {
    vector_level::run_either<side_fast<Sse2, 1>, side_fast<Avx2, 1>>(work_picture);
}
void flame_right_fast() {
    vector_level::run_either<side_fast<Sse2, -1>, side_fast<Avx2, -1>>(work_picture);
}
#else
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
    drift_pairs<false>(work_picture, kDriftFirst);
}
void flame_right_subtle() {
    drift_pairs<true>(work_picture, kDriftFirst);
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
#endif
#if defined(__x86_64__)
void flame_water() {
    run_on_picture<water_vectors<Sse2, false>, water_vectors<Avx2, false>,
                   water_vectors<Avx512, false>>();
}
void flame_water_subtle() {
    run_on_picture<water_vectors<Sse2, true>, water_vectors<Avx2, true>,
                   water_vectors<Avx512, true>>();
}
void flame_skyline() {
    run_on_picture<skyline_vectors<Sse2>, skyline_vectors<Avx2>, skyline_vectors<Avx512>>();
}
#else
void flame_water() {
    vector_level::run_best<water>();
}
void flame_water_subtle() {
    vector_level::run_best<water_subtle>();
}
void flame_skyline() {
    vector_level::run_best<skyline>();
}
#endif
void flame_weird() {
    vector_level::run_best<weird>();
}
void flame_zzz() {
    vector_level::run_best<zzz>();
}
void flame_fade() {
    vector_level::run_best<fade>();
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
