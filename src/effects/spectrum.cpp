// Spectrum colouring: counts how long the signal keeps rising or falling and how far it
// swings between turning points, and lets those counts pick, colour by colour, the bank
// palette each colour is taken from. Rewrites the current palette and the whole DAC.
#include "effects/spectrum.h"

#include <cstdint>
#include <cstdlib>

#include "audio/audio.h"
#include "config/settings.h"
#include "palette/palette_bank.h"

std::uint16_t spectrum_bins[32];

namespace {

struct Turns {
    int prev = 128;
    int peak = 128;
    int direction = 1;
    int run = 0;
    bool first = true;  // the next turning point starts a swing
};

void count_channel(Turns& t, int channel) {
    for (int k = 0; k < kBlockFrames; ++k) {
        const int v = sample_block[2 * k + channel];
        const int d = v - t.prev;
        const int direction = d > 1 ? 1 : (d < -1 ? -1 : t.direction);  // ignore +-1
        if (direction == t.direction) {
            ++t.run;
        } else {
            const int r = t.run < 255 ? t.run : 255;
            spectrum_bins[r / 8] = static_cast<std::uint16_t>(spectrum_bins[r / 8] + r / 16);
            t.run = 0;
            if (t.first) {
                t.peak = v;
            } else {
                const int swing = std::abs(t.peak - v);
                const int a = swing < 127 ? swing : 127;
                ++spectrum_bins[a / 4];
            }
            t.first = !t.first;
        }
        t.direction = direction;
        t.prev = v;
    }
}

}  // namespace

void spectrum_palette() {
    // The bank is never empty while frames are drawn; an empty or damaged count leaves
    // the palette alone rather than divide by zero or read past the bank.
    const int count = palette_count < kPaletteSlots ? palette_count : kPaletteSlots;
    if (count <= 0)
        return;

    for (std::uint16_t& bin : spectrum_bins)
        bin = 0;
    Turns turns;
    count_channel(turns, 0);
    count_channel(turns, 1);

    int base = settings.palette % count;
    if (base < 0)
        base += count;
    for (int j = 0; j < 256; ++j) {
        const int bin = spectrum_bins[(255 - j) / 8];
        const int n = bin < 6 ? bin : 6;
        const std::uint8_t* source = palette_bank[(base + n) % count] + 3 * j;
        current_palette[3 * j] = source[0];
        current_palette[3 * j + 1] = source[1];
        current_palette[3 * j + 2] = source[2];
    }

    // The DAC is loaded as the palette bank loads it.
    write_dac(current_palette);
}
