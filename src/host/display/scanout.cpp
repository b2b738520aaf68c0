/*
 * Renders the emulated VGA's current mode into host pixels, either the RGB bytes of a Picture or
 * 32-bit pixels of a host surface. The generic render function dispatches on the mode. Text goes
 * through draw_text_cells with 16 DAC colours and blink, cursor and mouse marks. Graphics modes
 * convert each scan line of 8-bit indices through a 256-colour table built from the DAC. The
 * Target template decides where pixels land: PixelTarget writes one pixel per index, and
 * StretchedTarget widens by a whole factor and repeats rows to fill a taller output. The free
 * functions at the end convert or scale pictures already rendered.
 */
#include "host/display/scanout.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/display/pixel_rows.h"
#include "host/display/text_cells.h"
#include "pc/input/mouse.h"
#include "pc/video/vga.h"

namespace host {
namespace {

// One refresh at 70 Hz; blink_phase counts time in these frames.
constexpr pc::Nanoseconds kRetraceFrame = pc::kSecond / 70;

// The attribute controller's palette after a mode 3 set: text colour i shows DAC entry
// kTextColourDac[i] (the BIOS loads the 64 EGA colours into DAC 0..63).

constexpr std::uint8_t kTextColourDac[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};

// The pel mask is applied to the index before the DAC lookup. The 6-bit components are widened by
// copying their top bits into the bottom two: 63 gives 255, 32 gives 130 and 0 stays 0.
Rgb dac_colour(const pc::Vga& vga, std::uint8_t index) {
    const auto& entry = vga.dac()[index & vga.pel_mask()];
    auto scale = [](std::uint8_t v) {
        v &= 0x3F;
        return static_cast<std::uint8_t>(v << 2 | v >> 4);
    };
    return {scale(entry[0]), scale(entry[1]), scale(entry[2])};
}

// Where pixels go: 32-bit pixels of a host surface (RgbTarget: the bytes of a Picture).
class PixelTarget {
  public:
    using Colour = std::uint32_t;
    using Unit = std::uint32_t;
    // The pitch is counted in 32-bit pixels, not bytes.
    PixelTarget(const PixelLayout& layout, std::uint32_t* pixels, std::size_t pitch)
        : layout_(layout), pixels_(pixels), pitch_(pitch) {}
    // Writes straight into the caller's surface, so there is nothing to size.
    void resize(int, int) {}
    // Each component is shifted to the layout's position, and the layout's opaque bits are ORed
    // into every colour.
    Colour colour(Rgb rgb) const {
        return layout_.opaque | std::uint32_t{rgb.r} << layout_.red_shift |
               std::uint32_t{rgb.g} << layout_.green_shift |
               std::uint32_t{rgb.b} << layout_.blue_shift;
    }
    Unit* at(int x, int y) { return pixels_ + static_cast<std::size_t>(y) * pitch_ + x; }
    static void put(Unit*& pixel, Colour c) { *pixel++ = c; }
    // The 256 colours of a graphics mode, before its rows.
    void prepare(const Colour* colours) { table_.emplace(colours); }
    // The colour array is ignored: the table that prepare built from the same colours does the
    // lookup, so prepare must come first.
    void put_row(Unit*& pixel, const std::uint8_t* indices, std::uint32_t count, const Colour*) {
        table_->convert(indices, static_cast<int>(count), pixel);
        pixel += count;
    }

  protected:
    PixelLayout layout_;
    std::uint32_t* pixels_;
    std::size_t pitch_;
    // Empty until prepare builds it.
    std::optional<IndexedColours> table_;
};

// One output row from one source row, each source pixel repeated `factor` times.
void repeat_pixels(const std::uint32_t* in, int in_width, int factor, std::uint32_t* out) {
    if (factor == 1) {
        // Factor 1 is a plain copy.
        std::copy_n(in, in_width, out);
        return;
    }
    int x = 0;
#if defined(__SSE2__)
    // When doubling, SSE2 unpacks turn four pixels into eight per step. The scalar loop finishes
    // the remaining 0 to 3 pixels and handles every other factor; e.g. a width of 6 takes one SSE
    // step and two scalar pixels.
    if (factor == 2) {
        for (; x + 4 <= in_width; x += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x),
                             _mm_unpacklo_epi32(four, four));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4),
                             _mm_unpackhi_epi32(four, four));
        }
    }
#endif
    for (; x < in_width; ++x) {
        std::fill_n(out + static_cast<std::ptrdiff_t>(x) * factor, factor, in[x]);
    }
}

// 32-bit pixels drawn `Factor` times as wide and stretched to `out_height` rows (nearest
// neighbour). Each row is drawn once, into the first output row that shows it, then copied
// whole to the others.
template <int Factor>
class StretchedTarget : public PixelTarget {
  public:
    StretchedTarget(const PixelLayout& layout, std::uint32_t* pixels, std::size_t pitch,
                    int out_height)
        : PixelTarget(layout, pixels, pitch), out_height_(out_height) {}
    // Duplicate rows are copied only when the next row starts, so the last source row's copies are
    // written here, on destruction.
    ~StretchedTarget() { flush(); }
    // row_width_ is the output row's length in pixels: the mode's width times Factor.
    void resize(int width, int height) {
        in_height_ = height;
        row_width_ = static_cast<std::size_t>(width) * Factor;
    }
    // Called once per row, at its start.
    Unit* at(int x, int y) {
        // The previous row is complete once a new one begins, so its duplicate output rows are
        // copied now.
        flush();
        pending_row_ = y;
        return output_row(first_output_row(y)) + static_cast<std::size_t>(x) * Factor;
    }
    void put_row(Unit*& pixel, const std::uint8_t* indices, std::uint32_t count,
                 const Colour* colours) {
        if constexpr (Factor == 1) {
            PixelTarget::put_row(pixel, indices, count, colours);
        } else {
            // Indices are converted to full pixels at the mode's width first, then widened into
            // the output row.
            converted_.resize(count);
            table_->convert(indices, static_cast<int>(count), converted_.data());
            repeat_pixels(converted_.data(), static_cast<int>(count), Factor, pixel);
            pixel += static_cast<std::size_t>(count) * Factor;
        }
    }

  private:
    // The output rows y with y * in_height / out_height == row.
    int first_output_row(int row) const {
        // Ceiling division. E.g. 200 rows into 480: row 1 gives (480 + 199) / 200 = 3, and rows 3
        // and 4 show it, because 5 * 200 / 480 = 2 belongs to the next row.
        return (row * out_height_ + in_height_ - 1) / in_height_;
    }
    Unit* output_row(int y) const { return pixels_ + static_cast<std::size_t>(y) * pitch_; }
    void flush() {
        if (pending_row_ < 0) {
            return;
        }
        const int first = first_output_row(pending_row_);
        // Clamped so that the last row's copies stop at the bottom of the output.
        const int end = std::min(out_height_, first_output_row(pending_row_ + 1));
        // Starts after first, since the row itself was drawn into first.
        for (int y = first + 1; y < end; ++y) {
            std::copy_n(output_row(first), row_width_, output_row(y));
        }
        pending_row_ = -1;
    }

    int out_height_;
    // Starts at 1 so that first_output_row cannot divide by zero before resize sets it.
    int in_height_ = 1;
    // The source row whose duplicate output rows are still to be copied; -1 when none are pending.
    int pending_row_ = -1;
    std::size_t row_width_ = 0;
    std::vector<std::uint32_t> converted_;  // a part of a row at the mode's width
};

constexpr int kTextColumns = 80, kTextRows = 25;

template <typename Target>
void render_text(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now, Target& out) {
    out.resize(kTextColumns * kCellWidth, kTextRows * kCellHeight);
    typename Target::Colour colours[16];
    for (int i = 0; i < 16; ++i) {
        // Text colours go through kTextColourDac into the DAC, so DAC changes made by the program
        // show in text mode too.
        colours[i] = out.colour(dac_colour(vga, kTextColourDac[i]));
    }
    const BlinkPhase phase = blink_phase(now);
    CellMarks marks;
    marks.cursor_on = phase.cursor_on;
    marks.characters_on = phase.characters_on;
    if (mouse != nullptr && mouse->pointer_visible()) {
        // Mouse coordinates divided by 8 give the cell: (100, 24) is row 3, column 12, cell 252.
        marks.mouse_cell = (mouse->y() / 8) * kTextColumns + mouse->x() / 8;
    }
    // Only a cursor inside the 80x25 screen is marked.
    if (vga.cursor_row() < kTextRows && vga.cursor_column() < kTextColumns) {
        marks.cursor_cell = vga.cursor_row() * kTextColumns + vga.cursor_column();
    }
    // Text cells start at 0.
    draw_text_cells(vga.video_memory(), kTextColumns, kTextRows, colours, marks, out);
}

template <typename Target>
void render_graphics(const pc::Vga& vga, int width, int height, Target& out) {
    out.resize(width, height);
    typename Target::Colour colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = out.colour(dac_colour(vga, static_cast<std::uint8_t>(i)));
    }
    // Must come before at() and put_row, which use the table built here.
    out.prepare(colours);
    const std::uint8_t* memory = vga.video_memory();
    std::uint32_t pitch = vga.bytes_per_scan_line();
    // A pitch of 0 falls back to the mode's width.
    if (pitch == 0) {
        pitch = static_cast<std::uint32_t>(width);
    }
    const auto row_length = static_cast<std::uint32_t>(width);
    for (int y = 0; y < height; ++y) {
        typename Target::Unit* pixel = out.at(0, y);
        // Addresses wrap around video memory as the CRT controller's counter does.
        const std::uint32_t address =
            (vga.display_start() + static_cast<std::uint32_t>(y) * pitch) %
            pc::Vga::kVideoMemorySize;
        // A row that runs past the end of video memory is split. If 100 bytes are left of a
        // 320-pixel row, 100 come from the end and 220 from address 0; otherwise the second
        // put_row gets a count of 0.
        const std::uint32_t before_wrap = std::min(row_length, pc::Vga::kVideoMemorySize - address);
        out.put_row(pixel, memory + address, before_wrap, colours);
        out.put_row(pixel, memory, row_length - before_wrap, colours);
    }
}

template <typename Target>
void render(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now, Target& out) {
    // Each mode's sizes here match those of scanout_size.
    switch (vga.mode()) {
        case pc::Vga::Mode::text:
            render_text(vga, mouse, now, out);
            break;
        case pc::Vga::Mode::mode13h:
            render_graphics(vga, 320, 200, out);
            break;
        case pc::Vga::Mode::vbe100h:
            render_graphics(vga, 640, 400, out);
            break;
    }
}

}  // namespace

BlinkPhase blink_phase(pc::Nanoseconds now) {
    // The first field of the phase flips every 8 frames, the second every 16. At 70 Hz that is a
    // full period of 16 frames (about 0.23 s) and of 32 frames.
    const pc::Nanoseconds frame = now / kRetraceFrame;
    return {(frame / 8) % 2 == 0, (frame / 16) % 2 == 0};
}

void render_scanout(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now, Picture& out) {
    // RgbTarget writes the bytes of out through the same render path as the surface targets.
    RgbTarget target(out);
    render(vga, mouse, now, target);
}

void scanout_size(const pc::Vga& vga, int& width, int& height) {
    switch (vga.mode()) {
        case pc::Vga::Mode::text:
            width = kTextColumns * kCellWidth;
            height = kTextRows * kCellHeight;
            break;
        case pc::Vga::Mode::mode13h:
            width = 320;
            height = 200;
            break;
        case pc::Vga::Mode::vbe100h:
            width = 640;
            height = 400;
            break;
    }
}

// Same rendering, written straight into a host surface of 32-bit pixels whose pitch is in pixels.
void render_scanout(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now,
                    const PixelLayout& layout, std::uint32_t* pixels, std::size_t pitch) {
    PixelTarget target(layout, pixels, pitch);
    render(vga, mouse, now, target);
}

bool render_scanout_stretched(const pc::Vga& vga, const PixelLayout& layout, std::uint32_t* pixels,
                              std::size_t pitch, int out_width, int out_height) {
    // Text mode is not stretched here; false tells the caller to draw the picture another way.
    if (vga.mode() == pc::Vga::Mode::text) {
        return false;
    }
    int width = 0, height = 0;
    scanout_size(vga, width, height);
    // Only outputs at least as tall as the mode, with widths of 1 to 4 whole multiples, are drawn.
    // The 640x400 mode into 1280x800 uses factor 2, while a width of 1000 returns false.
    if (out_height < height || out_width % width != 0) {
        return false;
    }
    // The factor becomes a template argument, so each multiple gets its own put_row path. The
    // target's destructor copies the last row's duplicates before draw returns.
    const auto draw = [&](auto factor) {
        StretchedTarget<decltype(factor)::value> target(layout, pixels, pitch, out_height);
        render_graphics(vga, width, height, target);
    };
    switch (out_width / width) {
        case 1:
            draw(std::integral_constant<int, 1>{});
            break;
        case 2:
            draw(std::integral_constant<int, 2>{});
            break;
        case 3:
            draw(std::integral_constant<int, 3>{});
            break;
        case 4:
            draw(std::integral_constant<int, 4>{});
            break;
        default:
            return false;
    }
    return true;
}

void picture_pixels(const Picture& picture, const PixelLayout& layout, std::uint32_t* pixels,
                    std::size_t pitch) {
    // Only the target's colour() is used, to pack each RGB triple into the layout; the surface
    // must hold picture.width x picture.height pixels.
    const PixelTarget target(layout, pixels, pitch);
    const std::uint8_t* rgb = picture.rgb.data();
    for (int y = 0; y < picture.height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < picture.width; ++x, rgb += 3) {
            row[x] = target.colour({rgb[0], rgb[1], rgb[2]});
        }
    }
}

void stretch_picture(const Picture& in, int width, int height, Picture& out) {
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // An empty input gives a black picture of the requested size.
    if (in.width <= 0 || in.height <= 0) {
        std::fill(out.rgb.begin(), out.rgb.end(), std::uint8_t{0});
        return;
    }
    std::vector<int> source_x(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        // Nearest neighbour: output column x shows source column x * in.width / width, computed
        // once for all rows.
        source_x[static_cast<std::size_t>(x)] = x * in.width / width;
    }
    for (int y = 0; y < height; ++y) {
        const int sy = y * in.height / height;
        const std::uint8_t* source = &in.rgb[static_cast<std::size_t>(sy) * in.width * 3];
        std::uint8_t* target = &out.rgb[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = source + source_x[static_cast<std::size_t>(x)] * 3;
            *target++ = p[0];
            *target++ = p[1];
            *target++ = p[2];
        }
    }
}

void stretch_pixels(const std::uint32_t* in, int in_width, int in_height, std::size_t in_pitch,
                    std::uint32_t* out, int out_width, int out_height, std::size_t out_pitch) {
    // Nothing is written when either size is empty.
    if (in_width <= 0 || in_height <= 0 || out_width <= 0 || out_height <= 0) {
        return;
    }
    // Whole multiples of the width (the usual window sizes) repeat pixels; other widths
    // look each one up.
    const int factor = out_width % in_width == 0 ? out_width / in_width : 0;
    // thread_local keeps the column map's storage from call to call without sharing it between
    // threads.
    thread_local std::vector<std::uint32_t> source_x;
    if (factor == 0) {
        source_x.resize(static_cast<std::size_t>(out_width));
        for (int x = 0; x < out_width; ++x) {
            source_x[static_cast<std::size_t>(x)] =
                static_cast<std::uint32_t>(static_cast<std::int64_t>(x) * in_width / out_width);
        }
    }
    int previous_y = -1;
    for (int y = 0; y < out_height; ++y) {
        // The 64-bit product keeps y * in_height from overflowing int at large sizes.
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * in_height / out_height);
        std::uint32_t* row = out + static_cast<std::size_t>(y) * out_pitch;
        // Output rows that show the same source row copy the row above instead of scaling it
        // again.
        if (sy == previous_y) {
            std::copy_n(row - out_pitch, out_width, row);
            continue;
        }
        previous_y = sy;
        const std::uint32_t* source = in + static_cast<std::size_t>(sy) * in_pitch;
        if (factor != 0) {
            repeat_pixels(source, in_width, factor, row);
            continue;
        }
        for (int x = 0; x < out_width; ++x) {
            row[x] = source[source_x[static_cast<std::size_t>(x)]];
        }
    }
}

}  // namespace host
