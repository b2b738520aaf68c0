/*
 * Turns characters, key names and timed key scripts into 16-bit BIOS key codes, with the scan code
 * in the high byte and the character in the low byte. The typing-key table is searched both by
 * character (key_for_character) and by plain letter (letter_scan). key_for_name strips at most one
 * modifier prefix, then tries function keys, modified single characters, shift+tab and the
 * named-key table, in that order. parse_key_script splits "time:name" entries, resolves each
 * through parse_seconds and key_for_name, and replaces the caller's keys only if every entry
 * succeeds.
 */
#include "host/program/key_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "data/font_8x14.h"

namespace host {
namespace {

// The keys of a US keyboard that type characters: scan code, plain and shifted character.
struct TypingKey {
    std::uint8_t scan;
    char plain;
    char shifted;
};

// Space appears once with ' ' as both its plain and shifted character, so a search by either finds
// it.
constexpr TypingKey kTypingKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

// Packs scan and character; for example code(0x1E, 'a') gives 0x1E61.
constexpr std::uint16_t code(std::uint8_t scan, std::uint8_t character) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}

// Returns scan 0 for a character with no plain entry in the table.
std::uint8_t letter_scan(char letter) {
    for (const TypingKey& key : kTypingKeys) {
        if (key.plain == letter) {
            return key.scan;
        }
    }
    return 0;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char keeps bytes above 0x7F out of negative values, which
        // std::tolower does not accept.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Named keys without modifiers.
struct NamedKey {
    const char* name;
    std::uint16_t code;
};

constexpr NamedKey kNamedKeys[] = {
    {"esc", 0x011B},   {"escape", 0x011B}, {"enter", 0x1C0D},     {"return", 0x1C0D},
    {"space", 0x3920}, {"tab", 0x0F09},    {"backspace", 0x0E08}, {"up", 0x4800},
    {"down", 0x5000},  {"left", 0x4B00},   {"right", 0x4D00},     {"home", 0x4700},
    {"end", 0x4F00},   {"pgup", 0x4900},   {"pgdn", 0x5100},      {"ins", 0x5200},
    {"del", 0x5300},   {"comma", 0x332C},
};

}  // namespace

std::optional<std::uint16_t> key_for_character(char32_t character) {
    // Enter, Tab and Escape are checked first because the typing-key table has no entries for
    // them.
    if (character == '\r' || character == '\n') {
        return kKeyEnter;
    }
    if (character == '\t') {
        return code(0x0F, 0x09);
    }
    if (character == 0x1B) {
        return kKeyEscape;
    }
    for (const TypingKey& key : kTypingKeys) {
        if (static_cast<char32_t>(key.plain) == character ||
            static_cast<char32_t>(key.shifted) == character) {
            // The low byte is the character that was asked for, so '!' gives code(0x02, '!') =
            // 0x0221 on the '1' key.
            return code(key.scan, static_cast<std::uint8_t>(character));
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> key_for_typed(char32_t character) {
    if (const auto key = key_for_character(character)) {
        return key;
    }
    // Only the upper half is searched, with scan code 0, so the returned key equals the code page
    // index itself.
    for (int code = 0x80; code < 0x100; ++code) {
        if (cp437_unicode[code] == character) {
            return static_cast<std::uint16_t>(code);
        }
    }
    return std::nullopt;
}

char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // A stray continuation byte (0x80..0xBF) counts as a one-byte lead and comes back as its own
    // value.
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the lead's payload bits: for "é" (C3 A9), extra is 1 and C3 & 0x1F gives 3,
    // and the loop then yields 3 << 6 | 0x29 = 0xE9.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    ++at;
    // Stops early at the end of the text or at a byte that is not a continuation, returning the
    // bits gathered so far.
    for (; extra > 0 && at < text.size() && (byte(at) & 0xC0) == 0x80; --extra, ++at) {
        c = c << 6 | (byte(at) & 0x3F);
    }
    return c;
}

std::uint16_t alt_letter_key(char letter) {
    return code(letter_scan(letter), 0);
}

std::uint16_t ctrl_letter_key(char letter) {
    // The character is the control code 1..26; for example Ctrl+C gives scan 0x2E and 3, so
    // 0x2E03.
    return code(letter_scan(letter), static_cast<std::uint8_t>(letter - 'a' + 1));
}

// `shift` indexes the four-entry tables, so it must be 0..3; for example F12 with Ctrl gives 0x89
// + 1, so 0x8A00.
std::uint16_t function_key(int number, int shift) {
    if (number == 11 || number == 12) {
        constexpr std::uint8_t kF11[4] = {0x85, 0x87, 0x89, 0x8B};
        return code(static_cast<std::uint8_t>(kF11[shift] + (number - 11)), 0);
    }
    constexpr std::uint8_t kF1[4] = {0x3B, 0x54, 0x5E, 0x68};
    return code(static_cast<std::uint8_t>(kF1[shift] + (number - 1)), 0);
}

std::optional<std::uint16_t> key_for_name(std::string_view name) {
    if (name.size() == 1) {
        // One-character names skip lowercasing, so "A" gives the shifted A key and "," gives the
        // comma key.
        return key_for_character(static_cast<unsigned char>(name[0]));
    }
    std::string text = lower(name);
    int modifier = 0;  // 0 none, 1 shift, 2 ctrl, 3 alt
    constexpr const char* kPrefixes[] = {"shift+", "ctrl+", "alt+"};
    for (int m = 0; m < 3; ++m) {
        std::string_view prefix = kPrefixes[m];
        // The prefix must have text after it, and only the first matching prefix is removed, so
        // "ctrl+alt+x" leaves "alt+x" and fails.
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
            modifier = m + 1;
            text.erase(0, prefix.size());
            break;
        }
    }
    // Once 'f' and a digit are seen, the name must be exactly F1..F12; "f13" or "f1x" returns
    // nothing instead of trying other names.
    if (text.size() >= 2 && text[0] == 'f' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        int number = 0;
        auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), number);
        if (ec == std::errc{} && end == text.data() + text.size() && number >= 1 && number <= 12) {
            return function_key(number, modifier);
        }
        return std::nullopt;
    }
    if (text.size() == 1) {
        const char c = text[0];
        if (modifier == 3 && c >= 'a' && c <= 'z') {
            return alt_letter_key(c);
        }
        if (modifier == 3 && c >= '0' && c <= '9') {
            // Alt+1..Alt+9, Alt+0 are 78h..81h.
            return code(static_cast<std::uint8_t>(c == '0' ? 0x81 : 0x78 + (c - '1')), 0);
        }
        if (modifier == 2 && c >= 'a' && c <= 'z') {
            return ctrl_letter_key(c);
        }
        // Shift with a letter types the capital letter, so "shift+a" gives 0x1E41.
        if (modifier == 1 && c >= 'a' && c <= 'z') {
            return key_for_character(static_cast<char32_t>(std::toupper(c)));
        }
        // Reached only with a modifier, such as "ctrl+1", because names that were one character
        // long returned earlier.
        return std::nullopt;
    }
    // Shift+Tab has the Tab scan code with character 0.
    if (modifier == 1 && text == "tab") {
        return code(0x0F, 0);
    }
    // A modifier on any other named key, such as "ctrl+esc", gives nothing.
    if (modifier != 0) {
        return std::nullopt;
    }
    for (const NamedKey& key : kNamedKeys) {
        if (text == key.name) {
            return key.code;
        }
    }
    return std::nullopt;
}

std::optional<pc::Nanoseconds> parse_seconds(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    // Nine fraction digits reach single nanoseconds, and the divisor never drops to zero; nine
    // whole digits bound the multiplication below.
    if (fraction.size() > 9 || whole.size() > 9) {
        return std::nullopt;
    }
    pc::Nanoseconds seconds = 0, nanos = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        seconds = seconds * 10 + static_cast<pc::Nanoseconds>(c - '0');
    }
    pc::Nanoseconds scale = pc::kSecond;
    for (char c : fraction) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // For ".25" the fraction adds 2 tenths and 5 hundredths of kSecond, which is a quarter
        // second; "3." is accepted, while "." alone and signs are rejected.
        scale /= 10;
        nanos += scale * static_cast<pc::Nanoseconds>(c - '0');
    }
    return seconds * pc::kSecond + nanos;
}

bool parse_key_script(std::string_view text, std::vector<ScriptedKey>& keys, std::string& error) {
    std::vector<ScriptedKey> parsed;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t colon = text.find(':', at);
        if (colon == std::string_view::npos) {
            error = "missing ':' in key entry \"" + std::string(text.substr(at)) + "\"";
            return false;
        }
        const std::string_view time_text = text.substr(at, colon - at);
        std::size_t end;
        // In an entry like "10:,", a comma right after the colon is the key name itself, so the
        // entry ends after it.
        if (colon + 1 < text.size() && text[colon + 1] == ',') {
            end = colon + 2;  // the key is a comma itself
        } else {
            end = text.find(',', colon + 1);
            if (end == std::string_view::npos) {
                end = text.size();
            }
        }
        const std::string_view name = text.substr(colon + 1, end - colon - 1);
        const auto time = parse_seconds(time_text);
        if (!time) {
            error = "bad time \"" + std::string(time_text) + "\" in key script";
            return false;
        }
        const auto key = key_for_name(name);
        if (!key) {
            error = "unknown key name \"" + std::string(name) + "\" in key script";
            return false;
        }
        parsed.push_back({*time, *key});
        // Skips the separating comma, so a trailing comma simply ends the loop; empty text yields
        // an empty list and succeeds.
        at = end < text.size() && text[end] == ',' ? end + 1 : end;
    }
    // The stable sort keeps keys with equal times in the order they were written.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.time < b.time; });
    // The caller's keys change only here, so a failed parse leaves them untouched.
    keys = std::move(parsed);
    return true;
}

}  // namespace host
