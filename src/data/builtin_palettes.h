// The eight built-in palettes: anchor colours joined by straight ramps, 8-bit components.
#pragma once

#include <cstdint>

constexpr int kBuiltinPalettes = 8;

// Fills `palette` (256 colours of red, green, blue, 0..255) with built-in palette `number`
// (0..7). Colour 0 is black; colours between two anchors lie on the straight line between
// them.
void builtin_palette_rgb(int number, std::uint8_t palette[768]);
