// The packed-screen decoder and the cursor and text helpers.
#include "screens/screens.h"

#include "pc/machine/services.h"

namespace {

// Codes below 10h set the foreground, 10h..17h the background, these four steer the decoder, and
// 20h and up are characters.
constexpr std::uint8_t kNextRow = 0x18;
constexpr std::uint8_t kSpaces = 0x19;
constexpr std::uint8_t kRun = 0x1A;
constexpr std::uint8_t kBlink = 0x1B;

// The decoder's position; cells past the screen are counted no further and never written.
struct Cursor {
    // Two bytes per cell: the character at cell * 2, its attribute at cell * 2 + 1.
    std::uint8_t* destination;
    std::uint8_t attribute = 0;
    int cell = 0;
    int line_start = 0;

    void put(std::uint8_t character, int count) {
        for (int i = 0; i < count && cell < kTextCells; ++i, ++cell) {
            destination[cell * 2] = character;
            destination[cell * 2 + 1] = attribute;
        }
    }
    // Steps from the current line's start, not from `cell`, and stops at kTextCells: from row 24
    // (1920) it goes to 2000, where every later put writes nothing.
    void next_row() {
        line_start =
            line_start + kTextColumns < kTextCells ? line_start + kTextColumns : kTextCells;
        cell = line_start;
    }
};

}  // namespace

void unpack_screen(const std::uint8_t* data, std::uint8_t* destination, int length) {
    if (data == nullptr || destination == nullptr) {
        return;
    }
    Cursor cursor{destination};
    int i = 0;
    while (i < length) {
        const std::uint8_t code = data[i++];
        if (code < 0x10) {
            // Only the low nibble changes: attribute 1Fh with code 04h becomes 14h.
            cursor.attribute = static_cast<std::uint8_t>((cursor.attribute & 0xF0) | code);
        } else if (code < 0x18) {
            // The mask keeps the top bit and the foreground: attribute 07h with code 13h becomes
            // 37h.
            cursor.attribute =
                static_cast<std::uint8_t>((cursor.attribute & 0x8F) | ((code - 0x10) << 4));
        } else if (code == kNextRow) {
            cursor.next_row();
        } else if (code == kSpaces) {
            if (i + 1 > length) {
                break;  // operand missing: the data ends here
            }
            // The count is stored one less, so one byte covers 1..256: operand 0 gives one space,
            // FFh gives 256.
            cursor.put(' ', data[i] + 1);
            i += 1;
        } else if (code == kRun) {
            if (i + 2 > length) {
                break;
            }
            // The count byte comes first, then the character to repeat.
            cursor.put(data[i + 1], data[i] + 1);
            i += 2;
        } else if (code == kBlink) {
            // Toggles the top attribute bit, which the background codes leave as it is.
            cursor.attribute ^= 0x80;
        } else if (code >= 0x20) {
            cursor.put(code, 1);
        }
        // 1Ch..1Fh are ignored.
    }
}

void text_goto(int column, int row) {
    bios_set_cursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
}

void text_put(int column, int row, const char* text) {
    text_goto(column, row);
    // The cursor moves even when nothing is written; a null text or an off-screen start writes no
    // cell.
    if (text == nullptr || column < 0 || row < 0 || column >= kTextColumns || row >= kTextRows) {
        return;
    }
    std::uint8_t* cells = text_video_memory();
    // Text past the row's end carries on into the next rows, stopping at the last cell; attribute
    // bytes are not touched.
    for (int cell = row * kTextColumns + column; *text != '\0' && cell < kTextCells; ++cell) {
        cells[cell * 2] = static_cast<std::uint8_t>(*text++);
    }
}
