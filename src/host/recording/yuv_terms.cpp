#include "host/recording/yuv_terms.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace host {
namespace {

void terms_plain(const std::uint8_t* rgb, std::size_t from, std::size_t width, std::uint8_t* luma,
                 std::int32_t* u, std::int32_t* v) {
    for (std::size_t x = from; x < width; ++x) {
        const int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
        // At most 255 * 65536 + 32768 before the shift: no clamp needed.
        luma[x] = static_cast<std::uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
        u[x] = -11059 * r - 21709 * g + 32768 * b;
        v[x] = 32768 * r - 27439 * g - 5329 * b;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Byte shuffles that pick channel `channel` of 16 pixels out of one of the three 16-byte
// loads that hold them (`part` 0, 1 or 2); other lanes come out zero.
constexpr std::array<std::int8_t, 16> channel_mask(int channel, int part) {
    std::array<std::int8_t, 16> mask{};
    for (int i = 0; i < 16; ++i) {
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

__attribute__((target("ssse3"))) inline __m128i load_mask(int channel, int part) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kChannelMasks[channel][part].data()));
}

// Pairs of 16-bit coefficients for `_mm_madd_epi16`.
inline __m128i coefficients(std::int16_t first, std::int16_t second) {
    return _mm_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint16_t>(first)) |
                          static_cast<std::int32_t>(static_cast<std::uint16_t>(second)) << 16);
}

// Sixteen pixels at a time: the three loads sorted into red, green and blue bytes by byte
// shuffles, then each term as two pairwise multiply-adds (coefficients over 32767 split as
// 32768 plus the rest, the 32768 being a shift).
__attribute__((target("ssse3"))) std::size_t terms_ssse3(const std::uint8_t* rgb, std::size_t width,
                                                         std::uint8_t* luma, std::int32_t* u,
                                                         std::int32_t* v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(32768);
    const __m128i luma_rb = coefficients(19595, 7471);
    const __m128i luma_g = coefficients(38470 - 32768, 0);
    const __m128i u_rg = coefficients(-11059, -21709);
    const __m128i v_gb = coefficients(-27439, -5329);
    std::size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* p = rgb + 3 * x;
        const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
        __m128i channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(parts[0], load_mask(c, 0)),
                                                   _mm_shuffle_epi8(parts[1], load_mask(c, 1))),
                                      _mm_shuffle_epi8(parts[2], load_mask(c, 2)));
        }
        __m128i luma_words[2];
        for (int half = 0; half < 2; ++half) {
            const auto widen = [&](__m128i bytes) {
                return half == 0 ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpackhi_epi8(bytes, zero);
            };
            const __m128i r = widen(channel[0]), g = widen(channel[1]), b = widen(channel[2]);
            __m128i luma_quads[2];
            for (int quad = 0; quad < 2; ++quad) {
                const auto pair = [&](__m128i first, __m128i second) {
                    return quad == 0 ? _mm_unpacklo_epi16(first, second)
                                     : _mm_unpackhi_epi16(first, second);
                };
                const __m128i r32 = pair(r, zero), g32 = pair(g, zero), b32 = pair(b, zero);
                const __m128i y32 = _mm_add_epi32(
                    _mm_add_epi32(_mm_madd_epi16(pair(r, b), luma_rb), _mm_madd_epi16(g32, luma_g)),
                    _mm_add_epi32(_mm_slli_epi32(g32, 15), rounding));
                luma_quads[quad] = _mm_srli_epi32(y32, 16);
                const std::size_t at = x + 8 * static_cast<std::size_t>(half) + 4 * quad;
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(u + at),
                    _mm_add_epi32(_mm_madd_epi16(pair(r, g), u_rg), _mm_slli_epi32(b32, 15)));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(v + at),
                    _mm_add_epi32(_mm_madd_epi16(pair(g, b), v_gb), _mm_slli_epi32(r32, 15)));
            }
            luma_words[half] = _mm_packs_epi32(luma_quads[0], luma_quads[1]);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + x),
                         _mm_packus_epi16(luma_words[0], luma_words[1]));
    }
    return x;
}
#endif

}  // namespace

void rgb_row_terms(const std::uint8_t* rgb, std::size_t width, std::uint8_t* luma, std::int32_t* u,
                   std::int32_t* v) {
    std::size_t done = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("ssse3")) {
        done = terms_ssse3(rgb, width, luma, u, v);
    }
#endif
    terms_plain(rgb, done, width, luma, u, v);
}

}  // namespace host
