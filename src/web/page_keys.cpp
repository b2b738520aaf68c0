/*
 * Turns a browser key event into a keyboard-BIOS code, trying in turn: F1 to F12 with a modifier
 * level, the named keys in the table, Alt or Ctrl letters and Alt digits by physical key code, and
 * last a single typed character. Any other key held with Alt or Ctrl gives nothing, as does an
 * empty key or one longer than one character.
 */
#include "web/page_keys.h"

#include <array>
#include <string>
#include <utility>

#include "host/program/key_names.h"

namespace web {
namespace {

// The browser's names of the keys with a name of their own, and the window's.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNamedKeys{{
    {"Escape", "esc"},
    {"Enter", "enter"},
    {"Backspace", "backspace"},
    {"Tab", "tab"},
    {"ArrowUp", "up"},
    {"ArrowDown", "down"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"Home", "home"},
    {"End", "end"},
    {"PageUp", "pgup"},
    {"PageDown", "pgdn"},
    {"Insert", "ins"},
    {"Delete", "del"},
}};

// "F1" .. "F12" -> 1 .. 12, otherwise 0.
int function_number(std::string_view key) {
    // "F10" to "F12" take two digits, and "F13" and above parse but fail the range check.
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
        // The highest modifier wins (Alt 3, Ctrl 2, Shift 1), so Ctrl+Shift+F5 gives
        // function_key(5, 2).
        return host::function_key(number, key.alt ? 3 : key.ctrl ? 2 : key.shift ? 1 : 0);
    }
    for (const auto& [browser_name, name] : kNamedKeys) {
        if (key.key == browser_name) {
            // Only Tab changes with Shift; the other named keys ignore the modifiers.
            return host::key_for_name(key.shift && name == "tab" ? "shift+tab" : name);
        }
    }
    // With Alt or Ctrl the physical key counts, whatever the layout types.
    if ((key.alt || key.ctrl) && key.code.size() == 4 && key.code.substr(0, 3) == "Key") {
        // "KeyW" gives 'w'; the range check drops a fourth character that is not a capital letter.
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
    // One typed character.
    std::size_t at = 0;
    if (key.key.empty()) {
        return std::nullopt;
    }
    const char32_t c = host::next_code_point(key.key, at);
    // Keys such as "Dead" or "Shift" hold more than one code point, so they give nothing.
    if (at != key.key.size()) {
        return std::nullopt;
    }
    return host::key_for_typed(c);
}

}  // namespace web
