// The waveform trigger the card drivers share: where to start copying a raw block so that
// successive pictures of a steady tone stay in place.
#pragma once

#include <cstddef>
#include <cstdint>

// The positions a driver examines: `positions` byte offsets first, first + step, ...
struct TriggerSearch {
    int first;
    int step;
    int positions;
};

// The first examined position whose byte (0..255) is at or above `level` while the value
// before it is below level - 1 (a rising crossing). `previous` is the value compared for
// the first position; afterwards it is the byte of the position examined last. Without a
// crossing the result is the position after the last one (first + positions x step).
// Positions at or past `length` are not read, and the result never exceeds `length`.
int trigger_start(const std::uint8_t* raw, std::size_t length, const TriggerSearch& search,
                  int previous, int level);
