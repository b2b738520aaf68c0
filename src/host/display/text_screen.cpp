/*
 * Turns 80x25 text memory (character and attribute byte pairs) into UTF-8 by mapping each
 * character through cp437_unicode, with 00h shown as a space. Rows are read 160 bytes apart,
 * attributes are ignored, and each row loses its trailing blanks.
 */
#include "host/display/text_screen.h"

#include "data/font_8x14.h"

namespace host {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Counted as blank only at the end of a row; inside a row these characters are kept.
bool blank(std::uint8_t character) {
    return character == 0x00 || character == 0x20 || character == 0xFF;
}

}  // namespace

// Encodes in one to four bytes by range: below 80h one byte, below 800h two, below 10000h three,
// otherwise four. Example: E9h gives C3h A9h.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp437_to_utf8(std::uint8_t character) {
    std::string out;
    append_utf8(out, character == 0 ? U' ' : cp437_unicode[character]);
    return out;
}

std::string text_row_utf8(const std::uint8_t* cells) {
    int length = kColumns;
    // Trims from the right. An all-blank row gives an empty string, which
    // text_screen_non_blank_rows skips.
    while (length > 0 && blank(cells[2 * (length - 1)])) {
        --length;
    }
    std::string out;
    for (int column = 0; column < length; ++column) {
        const std::uint8_t character = cells[2 * column];
        append_utf8(out, character == 0 ? U' ' : cp437_unicode[character]);
    }
    return out;
}

std::string text_screen_utf8(const std::uint8_t* cells) {
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        out += text_row_utf8(cells + row * kColumns * 2);
        out += '\n';
    }
    return out;
}

std::string text_screen_non_blank_rows(const std::uint8_t* cells) {
    std::string out;
    for (int row = 0; row < kRows; ++row) {
        const std::string text = text_row_utf8(cells + row * kColumns * 2);
        if (!text.empty()) {
            out += text;
            out += '\n';
        }
    }
    return out;
}

}  // namespace host
