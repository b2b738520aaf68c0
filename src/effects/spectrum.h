// Spectrum colouring: re-tints the current palette and the DAC from the samples every frame.
#pragma once

#include <cstdint>

// The counters of the last call: run lengths and swings (cleared at every call).
extern std::uint16_t spectrum_bins[32];

void spectrum_palette();
