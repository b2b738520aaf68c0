#include "host/recording/yuv_converter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// The rows of a row pair, in the source's columns.
struct RowPair {
    const std::uint8_t* top_luma;
    const std::uint8_t* bottom_luma;
    const std::int32_t* top_u;
    const std::int32_t* top_v;
    const std::int32_t* bottom_u;
    const std::int32_t* bottom_v;
};

// One row pair of the planes at any scale, from chroma sample `from` (video column 2 * from)
// on: luma of both rows, and chroma of each 2x2 block from its average colour (centred
// siting). `columns[x]` is the source column of video column x.
void convert_row_pair(const RowPair& in, std::uint8_t* y_top, std::uint8_t* y_bottom,
                      std::uint8_t* u_row, std::uint8_t* v_row, int from, int width,
                      const int* columns) {
    for (int x = 2 * from; x < width; ++x) {
        y_top[x] = in.top_luma[columns[x]];
        y_bottom[x] = in.bottom_luma[columns[x]];
    }
    for (int x = from; x < width / 2; ++x) {
        const int left = columns[2 * x], right = columns[2 * x + 1];
        u_row[x] = chroma_from_sum(in.top_u[left] + in.top_u[right] + in.bottom_u[left] +
                                   in.bottom_u[right]);
        v_row[x] = chroma_from_sum(in.top_v[left] + in.top_v[right] + in.bottom_v[left] +
                                   in.bottom_v[right]);
    }
}

#if defined(__SSE2__)
// Eight chroma samples from their sums, as `chroma_from_sum` makes each (the packs saturate as the
// clamp does).
inline __m128i chroma8(__m128i low_sums, __m128i high_sums) {
    const __m128i bias = _mm_set1_epi32(128);
    const __m128i low = _mm_add_epi32(_mm_srai_epi32(low_sums, 18), bias);
    const __m128i high = _mm_add_epi32(_mm_srai_epi32(high_sums, 18), bias);
    const __m128i words = _mm_packs_epi32(low, high);
    return _mm_packus_epi16(words, words);
}

inline __m128i load4(const std::int32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The sums of source columns 2x and 2x + 1 of both rows, for four x from `x`.
inline __m128i pair_sums(const std::int32_t* top, const std::int32_t* bottom, int x) {
    const __m128i first = _mm_add_epi32(load4(top + 2 * x), load4(bottom + 2 * x));
    const __m128i second = _mm_add_epi32(load4(top + 2 * x + 4), load4(bottom + 2 * x + 4));
    const __m128 a = _mm_castsi128_ps(first), b = _mm_castsi128_ps(second);
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The same size as the source: 16 video columns (eight chroma samples) at a time. Returns
// the chroma samples done.
int convert_same_width(const RowPair& in, std::uint8_t* y_top, std::uint8_t* y_bottom,
                       std::uint8_t* u_row, std::uint8_t* v_row, int width) {
    std::memcpy(y_top, in.top_luma, static_cast<std::size_t>(width));
    std::memcpy(y_bottom, in.bottom_luma, static_cast<std::size_t>(width));
    int x = 0;
    for (; x + 8 <= width / 2; x += 8) {
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(u_row + x),
            chroma8(pair_sums(in.top_u, in.bottom_u, x), pair_sums(in.top_u, in.bottom_u, x + 4)));
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(v_row + x),
            chroma8(pair_sums(in.top_v, in.bottom_v, x), pair_sums(in.top_v, in.bottom_v, x + 4)));
    }
    return x;
}

// Twice the source's width: each source pixel twice across, and each chroma sample from one
// source column of both rows (twice each). Returns the chroma samples done.
int convert_double_width(const RowPair& in, std::uint8_t* y_top, std::uint8_t* y_bottom,
                         std::uint8_t* u_row, std::uint8_t* v_row, int width) {
    int x = 0;
    for (; x + 16 <= width / 2; x += 16) {
        for (const auto& [from, to] : {std::pair{in.top_luma, y_top}, {in.bottom_luma, y_bottom}}) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x),
                             _mm_unpacklo_epi8(pixels, pixels));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * x + 16),
                             _mm_unpackhi_epi8(pixels, pixels));
        }
    }
    int c = 0;
    for (; c + 8 <= width / 2; c += 8) {
        const auto sums = [c](const std::int32_t* top, const std::int32_t* bottom, int k) {
            const __m128i sum = _mm_add_epi32(load4(top + c + k), load4(bottom + c + k));
            return _mm_add_epi32(sum, sum);
        };
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u_row + c),
                         chroma8(sums(in.top_u, in.bottom_u, 0), sums(in.top_u, in.bottom_u, 4)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v_row + c),
                         chroma8(sums(in.top_v, in.bottom_v, 0), sums(in.top_v, in.bottom_v, 4)));
    }
    // The luma done covers 2x columns, the chroma c samples: the plain loop finishes both
    // from the lower of the two.
    return std::min(x, c);
}
#endif

}  // namespace

void YuvConverter::convert(const Picture& picture, int width, int height, const YuvPlanes& planes) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) {
        const auto black = static_cast<std::uint8_t>(matrix_.luma_offset >> 16);
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? height : height / 2;
            const auto bytes = static_cast<std::size_t>(plane == 0 ? width : width / 2);
            for (int y = 0; y < rows; ++y) {
                std::memset(
                    planes.data[plane] + static_cast<std::ptrdiff_t>(y) * planes.stride[plane],
                    plane == 0 ? black : 128, bytes);
            }
        }
        return;
    }
    for (SourceRow& cached : rows_) {
        cached.row = -1;
    }
    columns_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns_[static_cast<std::size_t>(x)] = x * picture.width / width;
    }
    for (int y = 0; y < height; y += 2) {
        const SourceRow& top = source_row(picture, y * picture.height / height);
        const SourceRow& bottom = source_row(picture, (y + 1) * picture.height / height, &top);
        const RowPair in{top.luma.data(), bottom.luma.data(), top.u.data(),
                         top.v.data(),    bottom.u.data(),    bottom.v.data()};
        std::uint8_t* const y_top =
            planes.data[0] + static_cast<std::ptrdiff_t>(y) * planes.stride[0];
        std::uint8_t* const y_bottom = y_top + planes.stride[0];
        std::uint8_t* const u_row =
            planes.data[1] + static_cast<std::ptrdiff_t>(y / 2) * planes.stride[1];
        std::uint8_t* const v_row =
            planes.data[2] + static_cast<std::ptrdiff_t>(y / 2) * planes.stride[2];
        int done = 0;
#if defined(__SSE2__)
        if (width == picture.width) {
            done = convert_same_width(in, y_top, y_bottom, u_row, v_row, width);
        } else if (width == 2 * picture.width) {
            done = convert_double_width(in, y_top, y_bottom, u_row, v_row, width);
        }
#endif
        convert_row_pair(in, y_top, y_bottom, u_row, v_row, done, width, columns_.data());
    }
}

// Video rows take source rows in order: the lower row is no longer needed, unless the
// caller still holds it.
const YuvConverter::SourceRow& YuvConverter::source_row(const Picture& picture, int row,
                                                        const SourceRow* keep) {
    for (const SourceRow& cached : rows_) {
        if (cached.row == row) {
            return cached;
        }
    }
    SourceRow& fresh = &rows_[0] == keep             ? rows_[1]
                       : &rows_[1] == keep           ? rows_[0]
                       : rows_[0].row < rows_[1].row ? rows_[0]
                                                     : rows_[1];
    const auto width = static_cast<std::size_t>(picture.width);
    fresh.row = row;
    fresh.luma.resize(width);
    fresh.u.resize(width);
    fresh.v.resize(width);
    rgb_row_terms(&picture.rgb[static_cast<std::size_t>(row) * width * 3], width, matrix_,
                  fresh.luma.data(), fresh.u.data(), fresh.v.data());
    return fresh;
}

}  // namespace host
