// Character cells drawn as a VGA text screen shows them: the 8x14 font, a foreground and
// a background of 16 text colours per cell. The text screens of the scan-out and the panel
// around a framed picture are both drawn by draw_text_cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/font_8x14.h"
#include "host/display/scanout.h"

namespace host {

inline constexpr int kCellWidth = 8, kCellHeight = 14;

struct Rgb {
    std::uint8_t r, g, b;
};

// The 16 text colours as the BIOS sets them in mode 3.
inline constexpr Rgb kBiosTextColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Where pixels go: the 24-bit RGB bytes of a Picture.
class RgbTarget {
  public:
    using Colour = Rgb;
    using Unit = std::uint8_t;
    explicit RgbTarget(Picture& picture) : picture_(picture) {}
    void resize(int width, int height) {
        picture_.width = width;
        picture_.height = height;
        picture_.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    }
    Colour colour(Rgb rgb) const { return rgb; }
    Unit* at(int x, int y) {
        return &picture_.rgb[(static_cast<std::size_t>(y) * picture_.width + x) * 3];
    }
    static void put(Unit*& pixel, const Colour& c) {
        *pixel++ = c.r;
        *pixel++ = c.g;
        *pixel++ = c.b;
    }
    void prepare(const Colour*) {}
    void put_row(Unit*& pixel, const std::uint8_t* indices, std::uint32_t count,
                 const Colour* colours) {
        for (std::uint32_t x = 0; x < count; ++x) {
            put(pixel, colours[indices[x]]);
        }
    }

  private:
    Picture& picture_;
};

// What changes a cell's look besides its character and attribute.
struct CellMarks {
    int cursor_cell = -1;  // the cell whose rows 11 and 12 show the cursor
    int mouse_cell = -1;   // the cell the text-mode mouse pointer inverts
    bool cursor_on = true;
    bool characters_on = true;  // off: characters with attribute bit 7 are hidden
};

// Draws `columns` x `rows` cells (character, attribute pairs) at 8x14 pixels each, from the
// top left of `out` (already sized).
template <typename Target>
void draw_text_cells(const std::uint8_t* cells, int columns, int rows,
                     const typename Target::Colour* colours, const CellMarks& marks, Target& out) {
    for (int cell = 0; cell < columns * rows; ++cell) {
        const std::uint8_t character = cells[2 * cell];
        std::uint8_t attribute = cells[2 * cell + 1];
        if (cell == marks.mouse_cell) {
            attribute ^= 0x77;
        }
        const auto foreground = colours[attribute & 0x0F];
        const auto background = colours[(attribute >> 4) & 0x07];
        const bool hidden = (attribute & 0x80) != 0 && !marks.characters_on;
        const int x0 = (cell % columns) * kCellWidth;
        const int y0 = (cell / columns) * kCellHeight;
        for (int row = 0; row < kCellHeight; ++row) {
            std::uint8_t bits = hidden ? 0 : font_8x14[character][row];
            if (cell == marks.cursor_cell && marks.cursor_on && (row == 11 || row == 12)) {
                bits = 0xFF;
            }
            typename Target::Unit* pixel = out.at(x0, y0 + row);
            for (int bit = 0; bit < kCellWidth; ++bit) {
                Target::put(pixel, (bits & (0x80 >> bit)) ? foreground : background);
            }
        }
    }
}

}  // namespace host
