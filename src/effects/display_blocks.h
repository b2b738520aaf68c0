// Block moves of the display modes: 16 x 16 byte transposes and reversed rows, in SSE2
// where the machine has it.
#pragma once

#include <cstdint>

namespace displays {

// Transposes a 16 x 16 block of the picture `from` (320-byte rows) into `to`: source rows
// row0, row0 + row_step, ... (16 of them), columns col0..col0 + 15; the source column
// col0 + j becomes 16 consecutive bytes at column `pos` of destination row
// to_row0 + to_row_step * j, in the order the source rows were taken.
void transpose16(const std::uint8_t* from, int row0, int row_step, int col0, std::uint8_t* to,
                 int pos, int to_row0, int to_row_step);

// to[i] = from[count - 1 - i] for i = 0..count - 1; count is a multiple of 16.
void reverse_bytes(std::uint8_t* to, const std::uint8_t* from, int count);

}  // namespace displays
