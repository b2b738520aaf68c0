// The palette bank: built-in, generated, file and picture palettes; the current palette.
#pragma once

#include <cstdint>

#include "platform/store.h"

constexpr int kPaletteSlots = 50;
constexpr int kPaletteBytes = 768;

extern std::uint8_t palette_bank[kPaletteSlots][kPaletteBytes];  // 6-bit RGB
extern std::uint8_t current_palette[kPaletteBytes];
extern std::int16_t palette_count;
// The bank slot that holds the current picture's palette.
extern std::int16_t picture_palette_slot;

// Start-up: builds the bank, loads pictures and palette files; ends Morvane with code 2
// when no palette exists.
void build_palette_bank();
// index >= 0: palette = index mod palette_count and that slot becomes current; in every
// case the DAC is then programmed from the current palette.
void load_palette(int index);

// PCX pictures held in the store.
constexpr int kMaxPictures = 20;
extern std::int16_t picture_count;
extern std::int16_t current_picture;
extern StoreHandle picture_blocks[kMaxPictures];
extern StoreHandle picture_palette_block;

void reset_palette_bank();
