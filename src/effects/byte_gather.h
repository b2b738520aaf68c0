// The translation's inner loop: to[i] = from[at[i]] over a whole table half.
#pragma once

#include <cstdint>

// Every at[i] must be below `from_size`.
void gather_bytes(std::uint8_t* to, const std::uint8_t* from, int from_size,
                  const std::uint16_t* at, int count);
