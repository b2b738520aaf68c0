// Decimal numbers as the run-time library reads them: leading blanks and tabs, an optional
// sign, digits up to the first other character; no digits gives 0.
//
// decimal_number keeps the whole number (wrapping past 32 bits) so that a range limit sees
// the number that was written (40000 limited to 1..32000 is 32000); a field that takes the
// number as it stands keeps its low 16 bits (decimal_value).
#pragma once

#include <cstdint>

constexpr std::int32_t decimal_number(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    std::uint32_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');
        ++text;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

constexpr std::int16_t decimal_value(const char* text) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(decimal_number(text)));
}

// `value` limited to low .. high (high at most 32767), as a 16-bit field holds it.
constexpr std::int16_t limited(std::int32_t value, std::int16_t low, std::int16_t high) {
    return value < low ? low : (value > high ? high : static_cast<std::int16_t>(value));
}
