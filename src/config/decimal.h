// Decimal numbers as the run-time library reads them: leading blanks and tabs, an optional
// sign, digits up to the first other character. No digits gives 0; the result keeps the low
// 16 bits, as a 16-bit int does.
#pragma once

#include <cstdint>

constexpr std::int16_t decimal_value(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    std::uint16_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
        ++text;
    }
    if (negative) {
        value = static_cast<std::uint16_t>(0u - value);
    }
    return static_cast<std::int16_t>(value);
}
