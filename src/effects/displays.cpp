#include "effects/displays.h"

#include <cstddef>
#include <cstring>

#include "config/settings.h"
#include "effects/display_blocks.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/vector_level.h"
#include "pc/machine/services.h"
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

std::uint8_t* row_of(std::uint8_t* picture, int row) {
    return picture + kRow * row;
}
const std::uint8_t* row_of(const std::uint8_t* picture, int row) {
    return picture + kRow * row;
}

template <bool kTwice>
void copy_row(std::uint8_t* S, std::uint8_t* S2, int to_row, const std::uint8_t* from,
              int from_row) {
    copy_bytes<kTwice>(row_of(S, to_row), row_of(S2, to_row), row_of(from, from_row), kRow);
}

template <bool kTwice>
void copy_rows(std::uint8_t* S, std::uint8_t* S2, int to_row, const std::uint8_t* from, int rows) {
    std::memcpy(row_of(S, to_row), from, static_cast<std::size_t>(kRow * rows));
    if constexpr (kTwice)
        std::memcpy(row_of(S2, to_row), from, static_cast<std::size_t>(kRow * rows));
}

// The transposes of one strip of kStrip columns (16, or 32 in the AVX2 build): source
// columns 0..kStrip - 1 become destination rows 0..kStrip - 1.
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

// The first column of each kStrip-column strip covering columns 0..count - 1 (count a
// multiple of 4, at least kStrip); the last strip overlaps the one before it, which rewrites
// a few destination rows with the same bytes.
template <int kStrip, typename Strip>
void for_each_strip(int count, Strip strip) {
    for (int c0 = 0; c0 + kStrip <= count; c0 += kStrip) {
        strip(c0);
    }
    if (count % kStrip != 0) {
        strip(count - kStrip);
    }
}

// Rows c of S for the columns c of W in 0..count - 1, as "90deg rot. mirror" builds them:
// S(t, c) = W(c, t) and S(160 + t, c) = W(c, 160 - t) for t = 0..159.
template <int kStrip>
void rotate_columns(const std::uint8_t* W, std::uint8_t* S, int count) {
    for_each_strip<kStrip>(count, [&](int c0) {
        std::uint8_t* const to = row_of(S, c0);
        for (int t0 = 0; t0 < 160; t0 += 16) {
            transpose_strip<kStrip>(row_of(W, t0) + c0, kRow, to + t0, kRow);
            transpose_strip<kStrip>(row_of(W, 160 - t0) + c0, -kRow, to + 160 + t0, kRow);
        }
    });
}

template <int kStrip>
void rotate_mirror(std::uint8_t* S) {
    rotate_columns<kStrip>(work_picture, S, 200);
}

// S(t, c) = W(319 - c, 199 - t) and S(160 + t, c) = W(319 - c, 39 + t): a strip of W columns
// a..a + kStrip - 1 fills S rows 319 - a down to 320 - kStrip - a.
template <int kStrip>
void rotate_mirror_2(std::uint8_t* S) {
    const std::uint8_t* const W = work_picture;
    for_each_strip<kStrip>(200, [&](int c0) {
        const int a = 320 - kStrip - c0;
        std::uint8_t* const to = row_of(S, 319 - a);
        for (int t0 = 0; t0 < 160; t0 += 16) {
            transpose_strip<kStrip>(row_of(W, 199 - t0) + a, -kRow, to + t0, -kRow);
            transpose_strip<kStrip>(row_of(W, 39 + t0) + a, kRow, to + 160 + t0, -kRow);
        }
    });
}

// Rows 0-99 as in "90deg rot. mirror"; the lower half is the upper half turned by 180
// degrees (S[63999 - t] = S[t]). Row 199 - c is row c reversed, built straight from W:
// positions 0..159 hold W(c, 1..160), positions 160..319 hold W(c, 159 down to 0).
template <int kStrip>
void rotate_kaleidoscope(std::uint8_t* S) {
    const std::uint8_t* const W = work_picture;
    rotate_columns<kStrip>(W, S, 100);
    for_each_strip<kStrip>(100, [&](int c0) {
        std::uint8_t* const to = row_of(S, 199 - c0);
        for (int t0 = 0; t0 < 160; t0 += 16) {
            transpose_strip<kStrip>(row_of(W, 1 + t0) + c0, kRow, to + t0, -kRow);
            transpose_strip<kStrip>(row_of(W, 159 - t0) + c0, -kRow, to + 160 + t0, -kRow);
        }
    });
}

// The pictures the displays show, built from the work picture into S (64,000 bytes), which
// may be video memory. The row-wise ones with kTwice also build them into S2 as they go (S2
// is S otherwise, never written).
template <bool kTwice>
void compose_downwards(std::uint8_t* S, std::uint8_t* S2) {
    for (int r = 0; r < kVisibleRows; ++r) {
        copy_row<kTwice>(S, S2, r, work_picture, kVisibleRows - 1 - r);
    }
}

template <bool kTwice>
void compose_split_out(std::uint8_t* S, std::uint8_t* S2) {
    const std::uint8_t* const W = work_picture;
    for (int i = 0; i < 100; ++i) {
        copy_row<kTwice>(S, S2, i, W, 199 - i);
    }
    copy_rows<kTwice>(S, S2, 100, row_of(W, 100), 100);
}

template <bool kTwice>
void compose_split_in(std::uint8_t* S, std::uint8_t* S2) {
    const std::uint8_t* const W = work_picture;
    copy_rows<kTwice>(S, S2, 0, row_of(W, 100), 100);
    for (int i = 0; i < 100; ++i) {
        copy_row<kTwice>(S, S2, 100 + i, W, 199 - i);
    }
}

// Rows k and 199 - k are the same: W row 100 + k, its left half mirrored onto the right.
template <bool kTwice>
void compose_kaleidoscope(std::uint8_t* S, std::uint8_t* S2) {
    const std::uint8_t* const W = work_picture;
    for (int k = 0; k < 100; ++k) {
        const std::uint8_t* from = row_of(W, 100 + k);
        std::uint8_t* to = row_of(S, k);
        std::uint8_t* to2 = row_of(S2, k);
        copy_bytes<kTwice>(to, to2, from, 160);
        reverse_bytes<kTwice>(to + 160, to2 + 160, from, 160);
        copy_bytes<kTwice>(row_of(S, 199 - k), row_of(S2, 199 - k), to, kRow);
    }
}

// The rotations run in the AVX2 build, 32 columns a strip, where the processor has it.
void compose_rotate_mirror(std::uint8_t* S, std::uint8_t*) {
    vector_level::run_either<rotate_mirror<16>, rotate_mirror<32>>(S);
}

void compose_rotate_mirror_2(std::uint8_t* S, std::uint8_t*) {
    vector_level::run_either<rotate_mirror_2<16>, rotate_mirror_2<32>>(S);
}

void compose_rotate_kaleidoscope(std::uint8_t* S, std::uint8_t*) {
    vector_level::run_either<rotate_kaleidoscope<16>, rotate_kaleidoscope<32>>(S);
}

using Compose = void (*)(std::uint8_t* S, std::uint8_t* S2);

// A row-wise display, in the AVX2 build where the processor has it (32-byte row moves).
template <Compose kCompose>
void row_wise(std::uint8_t* S, std::uint8_t* S2) {
    vector_level::run_best<kCompose>(S, S2);
}

// Mode 13h shows the first 64,000 bytes of the one window, so the picture is built straight
// into video memory. The VBE screen holds it twice across two window positions: a row-wise
// display (`twice`) builds it into window position 0 and the spare picture at once, and
// position 1 takes the rest of the second copy from there; the bus time is that of the
// writes it stands for. The rotations are built in the spare picture and shown from there:
// their column-wise stores to two pictures at once cost more than a second pass.
void show_composed(Compose once, Compose twice = nullptr) {
    if (settings.vesa == 0) {
        if (std::uint8_t* const screen = video_window(0, kScreenBytes)) {
            once(screen, screen);
            video_written(kScreenBytes);
            return;
        }
    } else if (twice != nullptr) {
        // The window-position results are ignored, as in display_show.
        vbe_set_window(0);
        if (std::uint8_t* const window = video_window(0, kScreenBytes + kWindowTail)) {
            twice(window, spare_picture);
            std::memcpy(window + kScreenBytes, spare_picture, kWindowTail);
            video_written(kScreenBytes + kWindowTail);
            vbe_set_window(1);
            video_write(0, spare_picture + kWindowTail, kScreenBytes - kWindowTail);
            return;
        }
    }
    once(spare_picture, spare_picture);
    display_show(spare_picture);
}

}  // namespace

void display_show(const std::uint8_t* screen) {
    if (settings.vesa == 0) {
        video_write(0, screen, kScreenBytes);
        return;
    }
    // The window-position results are ignored: on failure the copy lands in whatever
    // window is mapped.
    vbe_set_window(0);
    video_write(0, screen, kScreenBytes);
    video_write(static_cast<std::uint16_t>(kScreenBytes), screen, kWindowTail);
    vbe_set_window(1);
    video_write(0, screen + kWindowTail, kScreenBytes - kWindowTail);
}

void display_upwards() {
    display_show(work_picture);
}

void display_downwards() {
    show_composed(row_wise<compose_downwards<false>>, row_wise<compose_downwards<true>>);
}

void display_split_out() {
    show_composed(row_wise<compose_split_out<false>>, row_wise<compose_split_out<true>>);
}

void display_split_in() {
    show_composed(row_wise<compose_split_in<false>>, row_wise<compose_split_in<true>>);
}

void display_kaleidoscope() {
    show_composed(row_wise<compose_kaleidoscope<false>>, row_wise<compose_kaleidoscope<true>>);
}

void display_rotate_mirror() {
    show_composed(compose_rotate_mirror);
}

void display_rotate_mirror_2() {
    show_composed(compose_rotate_mirror_2);
}

void display_rotate_kaleidoscope() {
    show_composed(compose_rotate_kaleidoscope);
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
