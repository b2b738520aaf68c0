// The palette bank: built-in, generated, file and picture palettes; the current palette;
// the PCX pictures kept in the extended-memory store.
#pragma once

#include <cstdint>

#include "platform/store.h"

constexpr int kPaletteSlots = 50;
constexpr int kPaletteBytes = 768;
constexpr int kMaxPictures = 20;
constexpr std::uint32_t kPicturePaletteBlockSize = kMaxPictures * kPaletteBytes;  // 15360

extern std::uint8_t palette_bank[kPaletteSlots][kPaletteBytes];  // 6-bit RGB
extern std::uint8_t current_palette[kPaletteBytes];
extern std::int16_t palette_count;
// The slot that receives the palette of the picture being shown.
extern std::int16_t picture_palette_slot;

// PCX pictures held in the store: their number (0..20), the one last pasted, a 65280-byte
// block per picture, and one block of 20 x 768 bytes holding picture i's palette at i x 768.
extern std::int16_t picture_count;
extern std::int16_t current_picture;
extern StoreHandle picture_blocks[kMaxPictures];
extern StoreHandle picture_palette_block;

// Start-up: builds the bank, loads pictures and palette files; ends Morvane with code 2
// when no palette exists.
void build_palette_bank();
// index >= 0: palette = index mod palette_count and that slot becomes current; in every
// case the DAC is then programmed from the current palette.
void load_palette(int index);
// Programs the DAC from `rgb` (256 colours) as the bank does: PEL mask open, index before
// every colour.
void write_dac(const std::uint8_t* rgb);

void reset_palette_bank();
