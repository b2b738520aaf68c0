// The one pseudo-random generator every random decision draws from: 32-bit linear
// congruential, state = state * 214013 + 2531011, result = bits 16..30 (0..32767).
#pragma once

#include <cstdint>

int morvane_rand();
void morvane_srand(std::uint32_t seed);
std::uint32_t random_state();  // for tests and saving nothing else
