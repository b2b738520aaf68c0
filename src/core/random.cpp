/*
 * Keeps the generator state, which is 1 until morvane_srand seeds it.
 */
#include "core/random.h"

namespace {
std::uint32_t state = 1;
}

int morvane_rand() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void morvane_srand(std::uint32_t seed) {
    state = seed;
}

std::uint32_t random_state() {
    return state;
}
