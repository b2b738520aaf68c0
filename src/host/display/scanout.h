// What a monitor shows of the VGA: the scan-out rendered into an RGB picture at the
// mode's own resolution (text 640x350, mode 13h 320x200, VBE mode 100h 640x400).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/machine/types.h"

namespace pc {
class Vga;
class Mouse;
}  // namespace pc

namespace host {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, rows top to bottom
};

// Text-mode blinking on the VGA's own clock (70 Hz frames): the cursor blinks every 8
// frames, characters with attribute bit 7 every 16 frames.
struct BlinkPhase {
    bool cursor_on = true;
    bool characters_on = true;
    bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase blink_phase(pc::Nanoseconds now);

// Renders the scan-out. `mouse` (may be null) adds the text-mode mouse pointer (an
// inverted cell) while the driver shows it.
void render_scanout(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now, Picture& out);

// Where the 8-bit components go in a 32-bit pixel of a host surface.
struct PixelLayout {
    int red_shift = 16, green_shift = 8, blue_shift = 0;
    std::uint32_t opaque = 0xFF000000;  // alpha bits set in every pixel
};

// The size of the picture render_scanout makes in the VGA's current mode.
void scanout_size(const pc::Vga& vga, int& width, int& height);

// The same picture as 32-bit pixels in `layout`, straight into a host surface whose rows
// are `pitch` pixels apart (at least scanout_size's width).
void render_scanout(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now,
                    const PixelLayout& layout, std::uint32_t* pixels, std::size_t pitch);

// A graphics mode drawn straight at `out_width` x `out_height` (nearest neighbour, as
// stretch_pixels would make it) when that is at least the mode's height and 1 to 4 times
// its width; false, with nothing drawn, otherwise and in text mode.
bool render_scanout_stretched(const pc::Vga& vga, const PixelLayout& layout, std::uint32_t* pixels,
                              std::size_t pitch, int out_width, int out_height);

// `picture` as 32-bit pixels in `layout`, rows `pitch` pixels apart.
void picture_pixels(const Picture& picture, const PixelLayout& layout, std::uint32_t* pixels,
                    std::size_t pitch);

// Nearest-neighbour stretch to `width` x `height`.
void stretch_picture(const Picture& in, int width, int height, Picture& out);

// Nearest-neighbour stretch of 32-bit pixels (rows `in_pitch` and `out_pitch` pixels
// apart). An output row that repeats the row above is copied whole.
void stretch_pixels(const std::uint32_t* in, int in_width, int in_height, std::size_t in_pitch,
                    std::uint32_t* out, int out_width, int out_height, std::size_t out_pitch);

}  // namespace host
