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
extern const PackedScreen packed_cd_screen;          // the CD player and mixer background

constexpr int kCreditsLines = 64;
constexpr int kCreditsWidth = 77;
extern const char credits_scroll[kCreditsLines][kCreditsWidth + 1];

// The CD player's big text, as characters: ten digits of 4 x 3 cells, three 30 x 3
// captions (track entry, stopped, no disc) and three 14 x 3 pictures of the sampled input
// (CD, line, microphone).
constexpr int kBigDigitWidth = 4;
constexpr int kCaptionWidth = 30;
constexpr int kSourcePictureWidth = 14;
constexpr int kBigTextRows = 3;
extern const std::uint8_t cd_big_digits[10][kBigTextRows][kBigDigitWidth];
extern const std::uint8_t cd_captions[3][kBigTextRows][kCaptionWidth];
extern const std::uint8_t cd_source_pictures[3][kBigTextRows][kSourcePictureWidth];
