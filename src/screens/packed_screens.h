// The packed text screens and the credits list, generated at build time from the text-art
// sources in src/data/screens by tools/pack_screen.py.
#pragma once

#include <cstdint>

struct PackedScreen {
    const std::uint8_t* data;
    int length;
};

extern const PackedScreen packed_startup_screen;
extern const PackedScreen packed_help_screen;
extern const PackedScreen packed_statistics_screen;
extern const PackedScreen packed_credits_screen;
extern const PackedScreen packed_closing_screen;
extern const PackedScreen packed_option_background;  // shared by the three option screens

constexpr int kCreditsLines = 64;
constexpr int kCreditsWidth = 77;
extern const char credits_scroll[kCreditsLines][kCreditsWidth + 1];
