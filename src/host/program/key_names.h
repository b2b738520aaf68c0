// BIOS key codes (scan code << 8 | character) as a US keyboard BIOS delivers them, and
// the key names of scripted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/types.h"

namespace host {

constexpr std::uint16_t kKeyEscape = 0x011B;
constexpr std::uint16_t kKeyEnter = 0x1C0D;

// The key that types `character` (printable ASCII, plain or with Shift), or nothing.
std::optional<std::uint16_t> key_for_character(char32_t character);

// The key that types `character` on this keyboard: a US key, or a character of code page
// 437's upper half with scan code 0; nothing for other characters.
std::optional<std::uint16_t> key_for_typed(char32_t character);

// Decodes the UTF-8 code point of `text` at `at` and moves `at` past it (`at` must be
// inside `text`).
char32_t next_code_point(std::string_view text, std::size_t& at);

// A key by name: a single printable character, or (case-insensitive) esc, enter, space,
// tab, backspace, up, down, left, right, home, end, pgup, pgdn, ins, del, f1..f12, comma,
// with optional modifiers shift+, ctrl+, alt+ (alt+a..alt+z, alt+0..alt+9, shift+f1..,
// ctrl+f1.., alt+f1.., shift+tab, ctrl+a..ctrl+z).
std::optional<std::uint16_t> key_for_name(std::string_view name);

// Key codes for the letters and digits with Alt held, and for named keys the window sees.
std::uint16_t alt_letter_key(char letter);          // 'a'..'z'
std::uint16_t ctrl_letter_key(char letter);         // 'a'..'z'
std::uint16_t function_key(int number, int shift);  // number 1..12; shift 0 none, 1 shift,
                                                    // 2 ctrl, 3 alt

struct ScriptedKey {
    pc::Nanoseconds time = 0;
    std::uint16_t code = 0;
};

// Reads a duration in seconds ("1.5", "3", ".25") exactly into nanoseconds.
std::optional<pc::Nanoseconds> parse_seconds(std::string_view text);

// "1.5:w,3:alt+c,9.5:!,10:," -> keys at those virtual times (kept in time order, stable).
// On failure returns false and describes the bad entry in `error`.
bool parse_key_script(std::string_view text, std::vector<ScriptedKey>& keys, std::string& error);

}  // namespace host
