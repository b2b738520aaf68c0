// Byte-vector operations for the flames in two widths: SSE2 (16 bytes) and AVX2 (32 bytes,
// compiled for AVX2 and reached only through vector_level::run_best). Kernels are templates
// over these, so both builds share one text.
//
// The flames' rules average four pixels; the averages are taken in bytes without widening:
// with f(a, b) = (a + b) div 2 and r(a, b) = (a + b) mod 2,
// (a + b + c + d) div 4 = f(f(a, b), f(c, d)) + 1 when r(a, b) = r(c, d) = 1 and the sum of
// the two halves is odd, else f(f(a, b), f(c, d)).
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

// Kernels pass AVX2 vectors between inline functions that are only ever inlined into AVX2
// code, never across an ABI boundary.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#endif

namespace byte_vectors {

#if defined(__x86_64__)

struct Sse2 {
    using V = __m128i;
    static constexpr int kWidth = 16;
    static V load(const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void store(std::uint8_t* at, V v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }
    static V splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static V add(V a, V b) { return _mm_add_epi8(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi8(a, b); }
    static V sub_sat(V a, V b) { return _mm_subs_epu8(a, b); }
    static V avg_up(V a, V b) { return _mm_avg_epu8(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V and_not(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V shift_right_2(V a) { return _mm_and_si128(_mm_srli_epi16(a, 2), splat(0x3F)); }
    // 16-bit lanes.
    static V splat16(std::uint16_t w) { return _mm_set1_epi16(static_cast<short>(w)); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub_sat16(V a, V b) { return _mm_subs_epu16(a, b); }
    template <int kBits>
    static V shift_right16(V a) {
        return _mm_srli_epi16(a, kBits);
    }
    template <int kBits>
    static V shift_left16(V a) {
        return _mm_slli_epi16(a, kBits);
    }
    // Lanes of `v` moved one place up; lane 0 takes the last lane of `before`.
    static V shift_in16(V before, V v) {
        return _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(before, 14));
    }
};

#if defined(__clang__)
// Clang will not pass AVX2 vectors through functions compiled without AVX2, which is how
// these kernels are written: its builds run the SSE2 kernels only.
using Avx2 = Sse2;
using Avx512 = Sse2;
#else
#define MORVANE_AVX2 __attribute__((target("avx2")))
struct Avx2 {
    using V = __m256i;
    static constexpr int kWidth = 32;
    MORVANE_AVX2 static V load(const std::uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    MORVANE_AVX2 static void store(std::uint8_t* at, V v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
    }
    MORVANE_AVX2 static V splat(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    MORVANE_AVX2 static V add(V a, V b) { return _mm256_add_epi8(a, b); }
    MORVANE_AVX2 static V sub(V a, V b) { return _mm256_sub_epi8(a, b); }
    MORVANE_AVX2 static V sub_sat(V a, V b) { return _mm256_subs_epu8(a, b); }
    MORVANE_AVX2 static V avg_up(V a, V b) { return _mm256_avg_epu8(a, b); }
    MORVANE_AVX2 static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    MORVANE_AVX2 static V and_not(V a, V b) { return _mm256_andnot_si256(a, b); }
    MORVANE_AVX2 static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    MORVANE_AVX2 static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    MORVANE_AVX2 static V shift_right_2(V a) {
        return _mm256_and_si256(_mm256_srli_epi16(a, 2), splat(0x3F));
    }
    MORVANE_AVX2 static V splat16(std::uint16_t w) {
        return _mm256_set1_epi16(static_cast<short>(w));
    }
    MORVANE_AVX2 static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    MORVANE_AVX2 static V sub_sat16(V a, V b) { return _mm256_subs_epu16(a, b); }
    template <int kBits>
    MORVANE_AVX2 static V shift_right16(V a) {
        return _mm256_srli_epi16(a, kBits);
    }
    template <int kBits>
    MORVANE_AVX2 static V shift_left16(V a) {
        return _mm256_slli_epi16(a, kBits);
    }
    MORVANE_AVX2 static V shift_in16(V before, V v) {
        return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 14);
    }
};
#undef MORVANE_AVX2

#define MORVANE_AVX512 __attribute__((target("avx512f,avx512bw")))
struct Avx512 {
    using V = __m512i;
    static constexpr int kWidth = 64;
    MORVANE_AVX512 static V load(const std::uint8_t* at) { return _mm512_loadu_si512(at); }
    MORVANE_AVX512 static void store(std::uint8_t* at, V v) { _mm512_storeu_si512(at, v); }
    MORVANE_AVX512 static V splat(std::uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
    MORVANE_AVX512 static V add(V a, V b) { return _mm512_add_epi8(a, b); }
    MORVANE_AVX512 static V sub(V a, V b) { return _mm512_sub_epi8(a, b); }
    MORVANE_AVX512 static V sub_sat(V a, V b) { return _mm512_subs_epu8(a, b); }
    MORVANE_AVX512 static V avg_up(V a, V b) { return _mm512_avg_epu8(a, b); }
    MORVANE_AVX512 static V and_(V a, V b) { return _mm512_and_si512(a, b); }
    // ~a & b as a ternary-logic table (GCC 12's _mm512_andnot_si512 warns).
    MORVANE_AVX512 static V and_not(V a, V b) { return _mm512_ternarylogic_epi32(a, b, b, 0x0C); }
    MORVANE_AVX512 static V or_(V a, V b) { return _mm512_or_si512(a, b); }
    MORVANE_AVX512 static V xor_(V a, V b) { return _mm512_xor_si512(a, b); }
    MORVANE_AVX512 static V shift_right_2(V a) {
        return _mm512_and_si512(_mm512_srli_epi16(a, 2), splat(0x3F));
    }
    MORVANE_AVX512 static V splat16(std::uint16_t w) {
        return _mm512_set1_epi16(static_cast<short>(w));
    }
    MORVANE_AVX512 static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    MORVANE_AVX512 static V sub_sat16(V a, V b) { return _mm512_subs_epu16(a, b); }
    template <int kBits>
    MORVANE_AVX512 static V shift_right16(V a) {
        return _mm512_srli_epi16(a, kBits);
    }
    template <int kBits>
    MORVANE_AVX512 static V shift_left16(V a) {
        return _mm512_slli_epi16(a, kBits);
    }
    // Lane 0 takes lane 31 of `before` (index 63 of the pair), lane i lane i - 1 of `v`.
    MORVANE_AVX512 static V shift_in16(V before, V v) {
        const V from = _mm512_set_epi16(30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                                        15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 63);
        return _mm512_permutex2var_epi16(v, from, before);
    }
};
#undef MORVANE_AVX512
#endif

// (a + b) div 2 and (a + b) mod 2 of every byte pair.
template <class B>
struct Half {
    typename B::V value;
    typename B::V odd;
};
template <class B>
inline Half<B> half_sum(typename B::V a, typename B::V b) {
    const typename B::V odd = B::and_(B::xor_(a, b), B::splat(1));
    return {B::sub(B::avg_up(a, b), odd), odd};
}

// (a + b + c + d) div 4 from the two halves.
template <class B>
inline typename B::V quarter(Half<B> ab, Half<B> cd) {
    const typename B::V round_down =
        B::and_not(B::and_(ab.odd, cd.odd), B::and_(B::xor_(ab.value, cd.value), B::splat(1)));
    return B::sub(B::avg_up(ab.value, cd.value), round_down);
}

// The decay rule: max(v - 1, 0).
template <class B>
inline typename B::V minus_one(typename B::V v) {
    return B::sub_sat(v, B::splat(1));
}

// The decay of a + b + c + d, and of the same sum modulo 256.
template <class B>
inline typename B::V decay4(typename B::V a, typename B::V b, typename B::V c, typename B::V d) {
    return minus_one<B>(quarter<B>(half_sum<B>(a, b), half_sum<B>(c, d)));
}
template <class B>
inline typename B::V decay4_low_byte(typename B::V a, typename B::V b, typename B::V c,
                                     typename B::V d) {
    return minus_one<B>(B::shift_right_2(B::add(B::add(a, b), B::add(c, d))));
}

#endif

}  // namespace byte_vectors
