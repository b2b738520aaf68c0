/*
 * Turns the emulated VGA's state into a packed RGB picture with three bytes per pixel.
 * render_scanout picks the renderer by mode. Text mode draws 80 by 25 cells through the 8x14 font
 * with cursor, blink and mouse pointer. The graphics modes map one byte per pixel through the DAC.
 * Both renderers read colours through dac_colour at each call, so palette writes show at the next
 * render. stretch_picture then scales a picture by nearest neighbour.
 */
#include "host/scanout.h"

#include <algorithm>

#include "data/font_8x14.h"
#include "pc/mouse.h"
#include "pc/vga.h"

namespace host {
namespace {

constexpr pc::Nanoseconds kRetraceFrame = pc::kSecond / 70;

// The attribute controller's palette after a mode 3 set: text colour i shows DAC entry
// kTextColourDac[i] (the BIOS loads the 64 EGA colours into DAC 0..63).

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr std::uint8_t kTextColourDac[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};

Rgb dac_colour(const pc::Vga& vga, std::uint8_t index) {
    // The pel mask is applied to the index before the lookup, and each DAC component uses only its
    // low 6 bits.
    const auto& entry = vga.dac()[index & vga.pel_mask()];
    auto scale = [](std::uint8_t v) {
        v &= 0x3F;
        // Widens 6 bits to 8 by repeating the top bits: 63 gives 252 | 3 = 255, 32 gives 128 | 2 =
        // 130, and 0 stays 0.
        return static_cast<std::uint8_t>(v << 2 | v >> 4);
    };
    return {scale(entry[0]), scale(entry[1]), scale(entry[2])};
}

void render_text(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now, Picture& out) {
    constexpr int kColumns = 80, kRows = 25, kCellWidth = 8, kCellHeight = 14;
    out.width = kColumns * kCellWidth;
    out.height = kRows * kCellHeight;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    Rgb colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = dac_colour(vga, kTextColourDac[i]);
    }
    const BlinkPhase phase = blink_phase(now);
    // Each cell is two bytes, character then attribute.
    const std::uint8_t* cells = vga.video_memory();  // text cells start at 0
    int mouse_cell = -1;
    if (mouse != nullptr && mouse->pointer_visible()) {
        // Pointer coordinates are divided by 8 on both axes: (100, 24) gives row 3, column 12,
        // which is cell 252.
        mouse_cell = (mouse->y() / 8) * kColumns + mouse->x() / 8;
    }
    // An off-screen cursor becomes -1, which matches no cell.
    const int cursor_cell = vga.cursor_row() < kRows && vga.cursor_column() < kColumns
                                ? vga.cursor_row() * kColumns + vga.cursor_column()
                                : -1;
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const std::uint8_t character = cells[2 * cell];
        std::uint8_t attribute = cells[2 * cell + 1];
        if (cell == mouse_cell) {
            // Flips the low three bits of both nibbles, so 07h shows as 70h, swapping grey on
            // black for black on grey; the blink bit is untouched.
            attribute ^= 0x77;
        }
        const Rgb foreground = colours[attribute & 0x0F];
        // Only three background bits are used, because bit 7 is the blink flag tested next.
        const Rgb background = colours[(attribute >> 4) & 0x07];
        // Blinking characters in the off phase draw as plain background.
        const bool hidden = (attribute & 0x80) != 0 && !phase.characters_on;
        const int x0 = (cell % kColumns) * kCellWidth;
        const int y0 = (cell / kColumns) * kCellHeight;
        for (int row = 0; row < kCellHeight; ++row) {
            std::uint8_t bits = hidden ? 0 : font_8x14[character][row];
            // The cursor fills two scan lines near the cell's bottom in the foreground colour,
            // over whatever glyph row is there.
            if (cell == cursor_cell && phase.cursor_on && (row == 11 || row == 12)) {
                bits = 0xFF;
            }
            std::uint8_t* pixel =
                &out.rgb[(static_cast<std::size_t>(y0 + row) * out.width + x0) * 3];
            for (int bit = 0; bit < kCellWidth; ++bit) {
                // Bit 7 of each font row is the leftmost pixel.
                const Rgb& c = (bits & (0x80 >> bit)) ? foreground : background;
                *pixel++ = c.r;
                *pixel++ = c.g;
                *pixel++ = c.b;
            }
        }
    }
}

void render_graphics(const pc::Vga& vga, int width, int height, Picture& out) {
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    Rgb colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = dac_colour(vga, static_cast<std::uint8_t>(i));
    }
    const std::uint8_t* memory = vga.video_memory();
    std::uint32_t pitch = vga.bytes_per_scan_line();
    // A zero scan-line length falls back to one byte per pixel of width.
    if (pitch == 0) {
        pitch = static_cast<std::uint32_t>(width);
    }
    std::uint8_t* pixel = out.rgb.data();
    for (int y = 0; y < height; ++y) {
        // Addresses wrap around video memory as the CRT controller's counter does.
        std::uint32_t address = vga.display_start() + static_cast<std::uint32_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            const Rgb& c = colours[memory[(address + x) % pc::Vga::kVideoMemorySize]];
            *pixel++ = c.r;
            *pixel++ = c.g;
            *pixel++ = c.b;
        }
    }
}

}  // namespace

BlinkPhase blink_phase(pc::Nanoseconds now) {
    const pc::Nanoseconds frame = now / kRetraceFrame;
    // Counting 1/70 s frames from zero, the first flag flips every 8 frames (about 0.11 s) and the
    // second every 16 (about 0.23 s); both start true.
    return {(frame / 8) % 2 == 0, (frame / 16) % 2 == 0};
}

void render_scanout(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now, Picture& out) {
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

void stretch_picture(const Picture& in, int width, int height, Picture& out) {
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    if (in.width <= 0 || in.height <= 0) {
        // An empty source gives a black picture of the requested size.
        std::fill(out.rgb.begin(), out.rgb.end(), std::uint8_t{0});
        return;
    }
    std::vector<int> source_x(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        // Integer floor mapping, computed once for all rows: for 320 to 640, output columns 0 and
        // 1 both read column 0.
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

}  // namespace host
