#include "palette/palette_files.h"

#include <cstring>

namespace {

constexpr int kColours = 256;
constexpr int kLineLimit = 99;        // characters of a line that are scanned
constexpr int kEndOfFileMark = 0x1A;  // Ctrl-Z ends a DOS text file

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%u" conversion: blanks, an optional sign, decimal digits; the value wraps
// modulo 2^32 as an unsigned conversion does.
bool scan_unsigned(const char*& p, std::uint32_t& value) {
    while (is_blank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    std::uint32_t result = 0;
    while (*p >= '0' && *p <= '9')
        result = result * 10u + static_cast<std::uint32_t>(*p++ - '0');
    value = negative ? 0u - result : result;
    return true;
}

// Reads one line; its first 99 characters go to `line`, the rest of the line is dropped.
// False at the end of the file (or at Ctrl-Z) before any character of a new line.
bool read_line(std::FILE* file, char (&line)[kLineLimit + 1]) {
    int length = 0;
    int c = std::fgetc(file);
    if (c == EOF || c == kEndOfFileMark)
        return false;
    while (c != EOF && c != kEndOfFileMark && c != '\n') {
        if (length < kLineLimit)
            line[length++] = static_cast<char>(c);
        c = std::fgetc(file);
    }
    if (c == kEndOfFileMark)
        std::ungetc(c, file);
    line[length] = '\0';
    return true;
}

}  // namespace

bool read_palette_file(std::FILE* file, std::uint8_t* slot) {
    char line[kLineLimit + 1];
    int colours = 0;
    while (colours < kColours && read_line(file, line)) {
        const char* p = line;
        std::uint32_t rgb[3];
        for (std::uint32_t& component : rgb) {
            if (!scan_unsigned(p, component))
                return false;
        }
        for (int c = 0; c < 3; ++c)
            slot[colours * 3 + c] = static_cast<std::uint8_t>((rgb[c] / 4) & 63);
        ++colours;
    }
    if (colours == 0) {
        slot[0] = slot[1] = slot[2] = 0;
        colours = 1;
    }
    for (int i = colours; i < kColours; ++i)
        std::memcpy(slot + i * 3, slot + (i - 1) * 3, 3);
    return true;
}
