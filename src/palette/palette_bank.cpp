// Placeholder bank until the real one lands: one grey ramp.
#include "palette/palette_bank.h"

#include "config/settings.h"
#include "pc/services.h"

std::uint8_t palette_bank[kPaletteSlots][kPaletteBytes];
std::uint8_t current_palette[kPaletteBytes];
std::int16_t palette_count = 0;
std::int16_t picture_palette_slot = 0;
std::int16_t picture_count = 0;
std::int16_t current_picture = 0;
StoreHandle picture_blocks[kMaxPictures];
StoreHandle picture_palette_block = 0;

void build_palette_bank() {
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) palette_bank[0][i * 3 + c] = static_cast<std::uint8_t>(i >> 2);
    }
    palette_count = 1;
}

void load_palette(int index) {
    if (index >= 0) {
        settings.palette = static_cast<std::int16_t>(index % palette_count);
        for (int i = 0; i < kPaletteBytes; ++i) current_palette[i] = palette_bank[settings.palette][i];
    }
    outp(0x3C6, 0xFF);
    outp(0x3C8, 0);
    for (int i = 0; i < kPaletteBytes; ++i) outp(0x3C9, current_palette[i]);
}

void reset_palette_bank() { palette_count = 0; }
