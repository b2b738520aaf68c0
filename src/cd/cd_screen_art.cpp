// The CD screen's fixed parts: the background, the hot map and highlight, and the big text
// (digits, captions, source pictures) taken from the packed text art.
#include <array>

#include "cd/cd_screen.h"
#include "pc/machine/services.h"
#include "screens/packed_screens.h"
#include "screens/screens.h"

namespace {

// One rectangle of a button on the text screen: top..bottom are rows and left..right are columns,
// both ends included, so {'I', 13, 13, 55, 59} covers five cells of row 13.
struct HotArea {
    char letter;
    int top, bottom, left, right;
};

// Where two areas overlap in the map, the one later in this list wins, because build_hot_map fills
// the areas in order.
constexpr HotArea kHotAreas[] = {
    {'A', 2, 4, 69, 76},   {'B', 12, 14, 2, 7},   {'C', 12, 14, 9, 14},  {'D', 12, 14, 16, 21},
    {'E', 9, 11, 42, 46},  {'F', 12, 14, 42, 46}, {'G', 9, 11, 47, 51},  {'H', 12, 14, 47, 51},
    {'I', 13, 13, 55, 59}, {'J', 13, 13, 60, 64}, {'K', 13, 13, 67, 70}, {'L', 13, 13, 71, 74},
    {'M', 17, 19, 2, 8},   {'N', 17, 19, 11, 15}, {'O', 17, 19, 17, 21}, {'P', 17, 19, 24, 27},
    {'Q', 17, 19, 29, 32}, {'R', 17, 19, 36, 40}, {'S', 21, 23, 44, 45},
};

// Track buttons sit on these two rows, ten per row. Each is two cells wide, and they step three
// columns from kTrackColumn, so track 1 is at columns 47-48 and track 10 at 74-75.
constexpr int kTrackRows[2] = {kTrackLabelRow, kTrackLabelRow + 2};
constexpr int kTracksPerRow = 10;

using HotMap = std::array<std::array<char, kTextColumns>, kTextRows>;

// Built at compile time in three passes. Every cell starts blank, then each area is filled with
// its letter, then the track cells are marked '-' last, so they win over any area under them.
constexpr HotMap build_hot_map() {
    HotMap map{};
    for (auto& row : map) {
        row.fill(' ');
    }
    for (const HotArea& area : kHotAreas) {
        for (int row = area.top; row <= area.bottom; ++row) {
            for (int column = area.left; column <= area.right; ++column) {
                map[row][column] = area.letter;
            }
        }
    }
    for (const int row : kTrackRows) {
        for (int i = 0; i < kTracksPerRow; ++i) {
            map[row][kTrackColumn + 3 * i] = '-';
            map[row][kTrackColumn + 3 * i + 1] = '-';
        }
    }
    return map;
}

constexpr HotMap kHotMap = build_hot_map();

// Cells outside the screen are ignored. Only the even (character) byte of a cell is written, so
// its attribute byte, and with it the colour and highlight, stays as it was.
void put_character(int column, int row, std::uint8_t character) {
    if (column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows) {
        return;
    }
    text_video_memory()[(row * kTextColumns + column) * 2] = character;
}

// Width is taken from the picture's array type, so each kind of big text keeps its own width
// without a separate argument.
template <int Width>
void draw_big(int column, int row, const std::uint8_t (&picture)[kBigTextRows][Width]) {
    for (int y = 0; y < kBigTextRows; ++y) {
        for (int x = 0; x < Width; ++x) {
            put_character(column + x, row + y, picture[y][x]);
        }
    }
}

}  // namespace

char hot_letter(int column, int row) {
    if (column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows) {
        return ' ';
    }
    return kHotMap[row][column];
}

// The column offset divided by 3 gives the slot: columns 50 and 51 both give (3 or 4) / 3 + 1 = 2.
// On the second track row 10 is added, so the same cells there are track 12.
int track_at(int column, int row) {
    if (hot_letter(column, row) != '-') {
        return 0;
    }
    return (column - kTrackColumn) / 3 + 1 + (row == kTrackRows[1] ? kTracksPerRow : 0);
}

// Walks the whole map rather than the area table, so track cells ('-') can be toggled too.
// Flipping the same bit twice restores a cell, which is how select() moves the highlight off one
// button and onto another.
void toggle_highlight(char letter) {
    std::uint8_t* cells = text_video_memory();
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            if (kHotMap[row][column] == letter) {
                cells[(row * kTextColumns + column) * 2 + 1] ^= 0x40;
            }
        }
    }
}

void draw_cd_background() {
    unpack_screen(packed_cd_screen.data, text_video_memory(), packed_cd_screen.length);
}

void draw_text_at(int column, int row, const char* text) {
    for (; *text != '\0'; ++text, ++column) {
        put_character(column, row, static_cast<std::uint8_t>(*text));
    }
}

// The value is clamped to 0..99 first, so 123 shows 99 and -5 shows 00. A value of 7 shows a big 0
// at column and a big 7 at column + 5.
void draw_two_digits(int column, int value) {
    value = value < 0 ? 0 : (value > 99 ? 99 : value);
    draw_big(column, kCdDisplayRow, cd_big_digits[value / 10]);
    draw_big(column + 5, kCdDisplayRow, cd_big_digits[value % 10]);
}

void draw_caption(CdCaption caption) {
    draw_big(kTrackColumn, kCdDisplayRow, cd_captions[caption]);
}

// Sources 0..2 have a picture. Any other value blanks the same area with spaces, so an earlier
// picture does not stay on screen.
void draw_source_picture(int source) {
    constexpr int kColumn = 25, kRow = 12;
    if (source >= 0 && source < 3) {
        draw_big(kColumn, kRow, cd_source_pictures[source]);
        return;
    }
    for (int y = 0; y < kBigTextRows; ++y) {
        for (int x = 0; x < kSourcePictureWidth; ++x) {
            put_character(kColumn + x, kRow + y, ' ');
        }
    }
}
