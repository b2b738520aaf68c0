/*
 * Makes text fit for a terminal. printable walks the bytes, copying printable ASCII and valid
 * UTF-8 unchanged and escaping the rest through append_escape. utf8_sequence decides whether a
 * byte at or above 0x80 starts a valid sequence and decodes it, so C1 controls can be caught by
 * code point.
 */
#include "host/program/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {

void append_escape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            char hex[5];
            // Five bytes hold the backslash, the x, two hex digits and the terminator: 0x1b
            // becomes \x1b.
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
    }
}

// The length of the valid UTF-8 sequence at the start of `text` (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when there is none.
std::size_t utf8_sequence(std::string_view text, std::uint32_t& code_point) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only code points
    // past U+10FFFF, so all of them are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid, and its lead byte is escaped alone.
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    // Overlong forms fail the lowest check: E0 80 80 decodes to 0, below 0x800.
    if (code_point < lowest || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                append_escape(out, byte);
            else
                out += static_cast<char>(byte);
            text.remove_prefix(1);
            continue;
        }
        std::uint32_t code_point = 0;
        const std::size_t length = utf8_sequence(text, code_point);
        // An invalid lead or continuation escapes one byte and resumes at the next, so a stray
        // byte costs only itself.
        if (length == 0) {
            append_escape(out, byte);
            text.remove_prefix(1);
        } else if (code_point < 0xA0) {  // C1 controls: each of their bytes escaped
            for (std::size_t i = 0; i < length; ++i)
                append_escape(out, static_cast<unsigned char>(text[i]));
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

}  // namespace host
