#include "web/page_keys.h"

#include <array>
#include <string>
#include <utility>

#include "data/font_8x14.h"
#include "host/program/key_names.h"

namespace web {
namespace {

// The keys with a name of their own and their codes, as the window gives them.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 14> kNamedKeys{{
    {"Escape", 0x011B},
    {"Enter", 0x1C0D},
    {"Backspace", 0x0E08},
    {"Tab", 0x0F09},
    {"ArrowUp", 0x4800},
    {"ArrowDown", 0x5000},
    {"ArrowLeft", 0x4B00},
    {"ArrowRight", 0x4D00},
    {"Home", 0x4700},
    {"End", 0x4F00},
    {"PageUp", 0x4900},
    {"PageDown", 0x5100},
    {"Insert", 0x5200},
    {"Delete", 0x5300},
}};

// Decodes the one code point of `text`; nothing when it holds more or less than one.
std::optional<char32_t> single_code_point(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (text.size() != length) {
        return std::nullopt;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        c = c << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return c;
}

// "F1" .. "F12" -> 1 .. 12, otherwise 0.
int function_number(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') {
        return 0;
    }
    int number = 0;
    for (const char c : key.substr(1)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 12 ? number : 0;
}

}  // namespace

std::optional<std::uint16_t> bios_key_for(const PageKey& key) {
    if (const int number = function_number(key.key)) {
        return host::function_key(number, key.alt ? 3 : key.ctrl ? 2 : key.shift ? 1 : 0);
    }
    for (const auto& [name, code] : kNamedKeys) {
        if (key.key == name) {
            if (name == "Tab" && key.shift) {
                return std::uint16_t{0x0F00};
            }
            return code;
        }
    }
    // With Alt or Ctrl the physical key counts, whatever the layout types.
    if ((key.alt || key.ctrl) && key.code.size() == 4 && key.code.substr(0, 3) == "Key") {
        const char letter = static_cast<char>(key.code[3] - 'A' + 'a');
        if (letter >= 'a' && letter <= 'z') {
            return key.alt ? host::alt_letter_key(letter) : host::ctrl_letter_key(letter);
        }
    }
    if (key.alt && key.code.size() == 6 && key.code.substr(0, 5) == "Digit") {
        return host::key_for_name(std::string("alt+") + key.code[5]);
    }
    if (key.alt || key.ctrl) {
        return std::nullopt;
    }
    const std::optional<char32_t> c = single_code_point(key.key);
    if (!c) {
        return std::nullopt;
    }
    if (const auto typed = host::key_for_character(*c)) {
        return typed;
    }
    for (int code = 0x80; code < 0x100; ++code) {
        if (cp437_unicode[code] == *c) {
            return static_cast<std::uint16_t>(code);
        }
    }
    return std::nullopt;
}

}  // namespace web
