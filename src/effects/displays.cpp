#include "effects/displays.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "config/settings.h"
#include "effects/display_blocks.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/vector_level.h"
#include "pc/services.h"
#include "platform/video_modes.h"

using displays::copy_bytes;
using displays::reverse_bytes;
using displays::transpose16;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using displays::transpose16x32;
#endif

namespace {

constexpr int kRow = kPictureWidth;
constexpr std::uint32_t kScreenBytes = kRow * kVisibleRows;  // 64,000
// Bytes of the screen that still fit into VBE window position 0 after the first copy.
constexpr std::uint32_t kWindowTail = 65536 - kScreenBytes;  // 1,536
// The screen is built and shown in pieces of this many rows, small enough to stay in the
// first-level cache between building and the one or two copies to video memory. 50 divides
// the halves of the screen, where the rules of the split and kaleidoscope modes change.
constexpr int kChunkRows = 50;

const std::uint8_t* row_of(const std::uint8_t* picture, int row) {
    return picture + kRow * row;
}

// Writes `count` screen bytes from position `first` on, held at `bytes`, to video memory:
// where they belong in mode 13h; with `vesa` on, where they belong in window positions 0 and
// 1, so that the whole screen ends as two successive copies. The window-position results
// are ignored: on failure the copy lands in whatever window is mapped.
void show_part(const std::uint8_t* bytes, std::uint32_t first, std::uint32_t count) {
    if (settings.vesa == 0) {
        video_write(static_cast<std::uint16_t>(first), bytes, count);
        return;
    }
    const std::uint32_t end = first + count;
    vbe_set_window(0);
    video_write(static_cast<std::uint16_t>(first), bytes, count);
    if (first < kWindowTail) {
        video_write(static_cast<std::uint16_t>(kScreenBytes + first), bytes,
                    std::min(end, kWindowTail) - first);
    }
    if (end > kWindowTail) {
        const std::uint32_t from = std::max(first, kWindowTail);
        vbe_set_window(1);
        video_write(static_cast<std::uint16_t>(from - kWindowTail), bytes + (from - first),
                    end - from);
    }
}

// Shows the screen a piece at a time: build(out, first_row, rows) returns where screen rows
// first_row.. are held, either rows of the working picture or those rows built into `out`.
template <typename Build>
void show_built(Build build) {
    alignas(64) static std::uint8_t piece[kChunkRows * kRow];
    for (int first_row = 0; first_row < kVisibleRows; first_row += kChunkRows) {
        const std::uint8_t* const rows = build(piece, first_row);
        show_part(rows, static_cast<std::uint32_t>(kRow * first_row), kRow * kChunkRows);
    }
}

// Shows screen rows made of whole picture rows: screen row r is W row source_row(r). Runs of
// consecutive rows are shown straight from the picture.
template <typename SourceRow>
void show_rows(SourceRow source_row) {
    show_built([&](std::uint8_t* out, int first_row) -> const std::uint8_t* {
        bool straight = true;
        for (int r = 1; r < kChunkRows; ++r) {
            straight = straight && source_row(first_row + r) == source_row(first_row) + r;
        }
        if (straight) {
            return row_of(work_picture, source_row(first_row));
        }
        for (int r = 0; r < kChunkRows; ++r) {
            copy_bytes(out + kRow * r, row_of(work_picture, source_row(first_row + r)), kRow);
        }
        return out;
    });
}

// The transposes of one strip of kStrip destination rows (16, or 32 in the AVX2 build).
template <int kStrip>
void transpose_strip(const std::uint8_t* from, std::ptrdiff_t from_stride, std::uint8_t* to,
                     std::ptrdiff_t to_stride) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if constexpr (kStrip == 32) {
        transpose16x32(from, from_stride, to, to_stride);
        return;
    }
#endif
    for (int k = 0; k < kStrip; k += 16) {
        transpose16(from + k, from_stride, to + k * to_stride, to_stride);
    }
}

// Calls strip(d) for strips of kStrip destination rows d.. covering rows
// first_row..first_row + kChunkRows - 1; the last strip overlaps the one before it, which
// stores a few rows twice with the same bytes.
template <int kStrip, typename Strip>
void for_each_strip(int first_row, Strip strip) {
    static_assert(kChunkRows >= kStrip);
    const int end = first_row + kChunkRows;
    for (int d = first_row; d < end; d += kStrip) {
        strip(std::min(d, end - kStrip));
    }
}

// Rows of "90deg rot. mirror": row c holds W column c read downward and back:
// S(t, c) = W(c, t) and S(160 + t, c) = W(c, 160 - t) for t = 0..159.
template <int kStrip>
void build_rotated(std::uint8_t* out, int first_row) {
    const std::uint8_t* const W = work_picture;
    for_each_strip<kStrip>(first_row, [&](int d) {
        std::uint8_t* const to = out + kRow * (d - first_row);
        for (int t0 = 0; t0 < 160; t0 += 16) {
            transpose_strip<kStrip>(row_of(W, t0) + d, kRow, to + t0, kRow);
            transpose_strip<kStrip>(row_of(W, 160 - t0) + d, -kRow, to + 160 + t0, kRow);
        }
    });
}

// S(t, c) = W(319 - c, 199 - t) and S(160 + t, c) = W(319 - c, 39 + t): the strip of rows
// d..d + kStrip - 1 comes from W columns a..a + kStrip - 1, a = 319 - d - (kStrip - 1), the
// highest column giving the lowest row.
template <int kStrip>
void build_rotated_2(std::uint8_t* out, int first_row) {
    const std::uint8_t* const W = work_picture;
    for_each_strip<kStrip>(first_row, [&](int d) {
        const int a = 319 - d - (kStrip - 1);
        std::uint8_t* const to = out + kRow * (d + kStrip - 1 - first_row);
        for (int t0 = 0; t0 < 160; t0 += 16) {
            transpose_strip<kStrip>(row_of(W, 199 - t0) + a, -kRow, to + t0, -kRow);
            transpose_strip<kStrip>(row_of(W, 39 + t0) + a, kRow, to + 160 + t0, -kRow);
        }
    });
}

// Rows 100-199 of "90deg Kaleidescope": the upper half turned by 180 degrees
// (S[63999 - t] = S[t]), so row 199 - c is row c reversed, built straight from W:
// positions 0..159 hold W(c, 1..160), positions 160..319 hold W(c, 159 down to 0).
template <int kStrip>
void build_turned(std::uint8_t* out, int first_row) {
    const std::uint8_t* const W = work_picture;
    for_each_strip<kStrip>(first_row, [&](int d) {
        const int c = 199 - d - (kStrip - 1);
        std::uint8_t* const to = out + kRow * (d + kStrip - 1 - first_row);
        for (int t0 = 0; t0 < 160; t0 += 16) {
            transpose_strip<kStrip>(row_of(W, 1 + t0) + c, kRow, to + t0, -kRow);
            transpose_strip<kStrip>(row_of(W, 159 - t0) + c, -kRow, to + 160 + t0, -kRow);
        }
    });
}

template <int kStrip>
void rotate_mirror() {
    show_built([](std::uint8_t* out, int first_row) {
        build_rotated<kStrip>(out, first_row);
        return static_cast<const std::uint8_t*>(out);
    });
}

template <int kStrip>
void rotate_mirror_2() {
    show_built([](std::uint8_t* out, int first_row) {
        build_rotated_2<kStrip>(out, first_row);
        return static_cast<const std::uint8_t*>(out);
    });
}

template <int kStrip>
void rotate_kaleidoscope() {
    show_built([](std::uint8_t* out, int first_row) {
        if (first_row < 100) {
            build_rotated<kStrip>(out, first_row);
        } else {
            build_turned<kStrip>(out, first_row);
        }
        return static_cast<const std::uint8_t*>(out);
    });
}

}  // namespace

// The modes other than "Upwards" are described as building the screen in the spare picture
// and then showing it; here each piece of the screen is built in a small buffer and shown at
// once, which leaves the same bytes in video memory.

void display_show(const std::uint8_t* screen) {
    for (int first_row = 0; first_row < kVisibleRows; first_row += kChunkRows) {
        show_part(row_of(screen, first_row), static_cast<std::uint32_t>(kRow * first_row),
                  kRow * kChunkRows);
    }
}

void display_upwards() {
    display_show(work_picture);
}

void display_downwards() {
    show_rows([](int r) { return kVisibleRows - 1 - r; });
}

void display_split_out() {
    show_rows([](int i) { return i < 100 ? 199 - i : i; });
}

void display_split_in() {
    show_rows([](int i) { return i < 100 ? 100 + i : 299 - i; });
}

// Row k < 100 is W row 100 + k with its left half mirrored into its right half; row 199 - k
// is row k again.
void display_kaleidoscope() {
    show_built([](std::uint8_t* out, int first_row) {
        for (int r = 0; r < kChunkRows; ++r) {
            const int i = first_row + r;
            const std::uint8_t* const from = row_of(work_picture, 100 + (i < 100 ? i : 199 - i));
            std::uint8_t* const to = out + kRow * r;
            copy_bytes(to, from, 160);
            reverse_bytes(to + 160, from, 160);
        }
        return static_cast<const std::uint8_t*>(out);
    });
}

void display_rotate_mirror() {
    vector_level::run_either<rotate_mirror<16>, rotate_mirror<32>>();
}

void display_rotate_mirror_2() {
    vector_level::run_either<rotate_mirror_2<16>, rotate_mirror_2<32>>();
}

void display_rotate_kaleidoscope() {
    vector_level::run_either<rotate_kaleidoscope<16>, rotate_kaleidoscope<32>>();
}

EffectEntry display_table[] = {
    {display_upwards, 255, "Upwards"},
    {display_downwards, 255, "Downwards"},
    {display_split_out, 255, "Hor. Split out"},
    {display_split_in, 255, "Hor. Split in"},
    {display_kaleidoscope, 255, "Kaleidescope"},
    {display_rotate_mirror, 255, "90deg rot. mirror"},
    {display_rotate_mirror_2, 255, "90deg rot. mirror 2"},
    {display_rotate_kaleidoscope, 255, "90deg Kaleidescope"},
    {nullptr, 0, "<BAD>"},
};
