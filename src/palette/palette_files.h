// Palette files (*.map): up to 256 lines of three decimal numbers, red green blue.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads one palette file into `slot` (768 bytes, 6-bit). Each line gives one colour as
// (red / 4) & 63, (green / 4) & 63, (blue / 4) & 63; only the first 256 lines are read.
// A line without three numbers makes the file bad (false). A file that ends early is
// good: colours not read copy the colour before them, colour 0 black when none was read.
bool read_palette_file(std::FILE* file, std::uint8_t* slot);
