/*
 * Computes, for one row of packed RGB bytes, each pixel's luma byte and its unshifted U and V
 * terms under a YuvMatrix. rgb_row_terms chooses the SSSE3 path at run time when the CPU supports
 * it; that path handles whole groups of 16 pixels and returns how many it did. terms_plain then
 * finishes the row from that index, so both paths must produce identical values for every pixel.
 * The SSSE3 path separates the interleaved channels with byte shuffles and builds each dot product
 * from 16-bit multiply-adds, which is why TermPlan splits large coefficients.
 */
#include "host/recording/yuv_terms.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace host {
namespace {

// With bytes up to 255 and coefficients within +-65534, the sum stays under about 50 million, well
// inside int.
int dot(const std::int32_t (&coefficients)[3], int r, int g, int b) {
    return coefficients[0] * r + coefficients[1] * g + coefficients[2] * b;
}

void terms_plain(const std::uint8_t* rgb, std::size_t from, std::size_t width,
                 const YuvMatrix& matrix, std::uint8_t* luma, std::int32_t* u, std::int32_t* v) {
    for (std::size_t x = from; x < width; ++x) {
        const int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
        // For white with kFullRangeBt601: 65536 * 255 + 32768 shifted right by 16 gives 255. With
        // kLimitedRangeBt709: (56284 * 255 + 1081344) >> 16 gives 235.
        const int y = (dot(matrix.luma, r, g, b) + matrix.luma_offset) >> 16;
        luma[x] = static_cast<std::uint8_t>(y < 0 ? 0 : (y > 255 ? 255 : y));
        // Chroma stays unshifted here; chroma_from_sum adds the four terms of a 2x2 block and
        // shifts by 18.
        u[x] = dot(matrix.u, r, g, b) + matrix.chroma_rounding;
        v[x] = dot(matrix.v, r, g, b) + matrix.chroma_rounding;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Byte shuffles that pick channel `channel` of 16 pixels out of one of the three 16-byte
// loads that hold them (`part` 0, 1 or 2); other lanes come out zero.
constexpr std::array<std::int8_t, 16> channel_mask(int channel, int part) {
    std::array<std::int8_t, 16> mask{};
    for (int i = 0; i < 16; ++i) {
        // Output byte i takes source byte 3i + channel out of the 48 loaded bytes. For example,
        // channel 1, part 1, i = 5 gives index 0, so pixel 5's green is byte 0 of the second load.
        // An index of -1 has its high bit set, which makes pshufb write zero.
        const int at = 3 * i + channel - 16 * part;
        mask[static_cast<std::size_t>(i)] = at >= 0 && at < 16 ? static_cast<std::int8_t>(at) : -1;
    }
    return mask;
}

constexpr std::array<std::array<std::array<std::int8_t, 16>, 3>, 3> kChannelMasks = {{
    {channel_mask(0, 0), channel_mask(0, 1), channel_mask(0, 2)},
    {channel_mask(1, 0), channel_mask(1, 1), channel_mask(1, 2)},
    {channel_mask(2, 0), channel_mask(2, 1), channel_mask(2, 2)},
}};

// The target attribute allows SSSE3 code in a build without it; the function is called only after
// the run-time CPU check.
__attribute__((target("ssse3"))) inline __m128i load_mask(int channel, int part) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kChannelMasks[channel][part].data()));
}

// Pairs of 16-bit coefficients for `_mm_madd_epi16`.
inline __m128i coefficient_pair(int first, int second) {
    // Each 32-bit lane holds `first` in its low word and `second` in its high word, so madd
    // multiplies the even word by `first`. Casting to uint16 keeps the two's-complement bits of
    // negative values.
    return _mm_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint16_t>(first)) |
                          static_cast<std::int32_t>(static_cast<std::uint16_t>(second)) << 16);
}

// One term of the matrix as two pairwise multiply-adds of 16-bit coefficients: red with
// green, and blue with the channel of the largest coefficient, which takes what did not fit
// in 16 bits (a coefficient over 32767 is split in two).
struct TermPlan {
    __m128i red_green;
    __m128i blue_extra;
    int extra_channel;

    // Only the coefficient with the largest magnitude is split; the other two must already fit in
    // 16 bits. For the full-range luma row, green 38470 becomes 32767 in the red/green pair plus
    // 5703 paired with blue, and 32767 + 5703 = 38470.
    explicit TermPlan(const std::int32_t (&c)[3]) {
        int big = 0;
        for (int k = 1; k < 3; ++k) {
            if (std::abs(c[k]) > std::abs(c[big])) {
                big = k;
            }
        }
        int fitted[3] = {c[0], c[1], c[2]};
        fitted[big] = std::clamp(c[big], -32767, 32767);
        red_green = coefficient_pair(fitted[0], fitted[1]);
        blue_extra = coefficient_pair(fitted[2], c[big] - fitted[big]);
        extra_channel = big;
    }
};

// Sixteen pixels at a time: the three loads sorted into red, green and blue bytes by byte
// shuffles, then each term from the channels widened to 32-bit lanes of word pairs.
__attribute__((target("ssse3"))) std::size_t terms_ssse3(const std::uint8_t* rgb, std::size_t width,
                                                         const YuvMatrix& matrix,
                                                         std::uint8_t* luma, std::int32_t* u,
                                                         std::int32_t* v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i luma_offset = _mm_set1_epi32(matrix.luma_offset);
    const __m128i chroma_rounding = _mm_set1_epi32(matrix.chroma_rounding);
    const TermPlan luma_plan(matrix.luma), u_plan(matrix.u), v_plan(matrix.v);
    std::size_t x = 0;
    // Only whole groups of 16 pixels (48 bytes) are handled here; the remainder is left to
    // terms_plain.
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* p = rgb + 3 * x;
        const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
        __m128i channel[3];
        for (int c = 0; c < 3; ++c) {
            // Exactly one of the three masks fills each output byte, so OR-ing the three shuffles
            // collects all 16 values of the channel.
            channel[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(parts[0], load_mask(c, 0)),
                                                   _mm_shuffle_epi8(parts[1], load_mask(c, 1))),
                                      _mm_shuffle_epi8(parts[2], load_mask(c, 2)));
        }
        __m128i luma_words[2];
        for (int half = 0; half < 2; ++half) {
            const auto widen = [&](__m128i bytes) {
                return half == 0 ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpackhi_epi8(bytes, zero);
            };
            const __m128i words[3] = {widen(channel[0]), widen(channel[1]), widen(channel[2])};
            __m128i luma_quads[2];
            for (int quad = 0; quad < 2; ++quad) {
                const auto pair = [&](__m128i first, __m128i second) {
                    return quad == 0 ? _mm_unpacklo_epi16(first, second)
                                     : _mm_unpackhi_epi16(first, second);
                };
                // Red and green interleaved as word pairs, one pixel per 32-bit lane, ready for
                // madd.
                const __m128i red_green = pair(words[0], words[1]);
                const auto term = [&](const TermPlan& plan) {
                    return _mm_add_epi32(
                        _mm_madd_epi16(red_green, plan.red_green),
                        _mm_madd_epi16(pair(words[2], words[plan.extra_channel]), plan.blue_extra));
                };
                // The signed pack and then the unsigned pack below saturate to 0..255, matching
                // terms_plain's clamp.
                luma_quads[quad] = _mm_srai_epi32(_mm_add_epi32(term(luma_plan), luma_offset), 16);
                // The group's first pixel, plus 8 per half and 4 per quad.
                const std::size_t at = x + 8 * static_cast<std::size_t>(half) + 4 * quad;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(u + at),
                                 _mm_add_epi32(term(u_plan), chroma_rounding));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(v + at),
                                 _mm_add_epi32(term(v_plan), chroma_rounding));
            }
            luma_words[half] = _mm_packs_epi32(luma_quads[0], luma_quads[1]);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + x),
                         _mm_packus_epi16(luma_words[0], luma_words[1]));
    }
    // For width 100 this returns 96, and terms_plain finishes pixels 96 to 99.
    return x;
}
#endif

}  // namespace

void rgb_row_terms(const std::uint8_t* rgb, std::size_t width, const YuvMatrix& matrix,
                   std::uint8_t* luma, std::int32_t* u, std::int32_t* v) {
    std::size_t done = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Checked on every call, so one binary runs on CPUs with or without SSSE3.
    if (__builtin_cpu_supports("ssse3")) {
        done = terms_ssse3(rgb, width, matrix, luma, u, v);
    }
#endif
    terms_plain(rgb, done, width, matrix, luma, u, v);
}

}  // namespace host
