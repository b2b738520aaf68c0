// The mixer: its registers, their reset values and the levels they set.

#include "pc/sound/sound_blaster.h"

#include <algorithm>

namespace pc {

// Clears all 256 registers and then sets per-version defaults. The SB 1 and SB 2 keep every
// register at zero.
void SoundBlaster::mixer_reset() {
    std::fill(std::begin(mixer_), std::end(mixer_), 0);
    if (version_ >= 0x0400) {
        // The inputs start audible so that recording works before any level is set.
        for (int reg : {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A}) {
            mixer_[reg] = 0xC0;
        }
        mixer_[0x3C] = 0x1F;
        mixer_[0x3D] = 0x15;
        mixer_[0x3E] = 0x0B;
        mixer_[0x44] = mixer_[0x45] = mixer_[0x46] = mixer_[0x47] = 0x80;
    } else if (version_ >= 0x0300) {
        for (int reg : {0x04, 0x22, 0x26, 0x28, 0x2E})
            mixer_[reg] = 0x99;
        mixer_[0x0A] = 0x05;
    }
}

// On the SB16, registers 0x80 to 0x82 are built from the configuration and the pending flags
// rather than stored. A value written to them is kept but never read back.
std::uint8_t SoundBlaster::mixer_read(std::uint8_t index) const {
    if (version_ >= 0x0400) {
        switch (index) {
            case 0x80:
                // IRQ bitmask: 2 or 9 gives 1, 5 gives 2, 7 gives 4, 10 gives 8, and anything else
                // gives 0.
                return config_.irq == 2 || config_.irq == 9 ? 1
                       : config_.irq == 5                   ? 2
                       : config_.irq == 7                   ? 4
                       : config_.irq == 10                  ? 8
                                                            : 0;
            case 0x81:
                // One bit for the 8-bit channel plus one for a 16-bit channel of 5 or above. D1 H5
                // gives 0x02 | 0x20 = 0x22.
                return static_cast<std::uint8_t>((1 << config_.dma8) |
                                                 (config_.dma16 >= 5 ? 1 << config_.dma16 : 0));
            case 0x82:
                return static_cast<std::uint8_t>((irq8_pending_ ? 1 : 0) |
                                                 (irq16_pending_ ? 2 : 0));
            default:
                break;
        }
    }
    return mixer_[index];
}

void SoundBlaster::mixer_write(std::uint8_t index, std::uint8_t value) {
    // Writing register 0 resets the whole mixer instead of storing a value.
    if (index == 0x00) {
        mixer_reset();
        return;
    }
    mixer_[index] = value;
    if (version_ < 0x0400)
        return;
    // The SB16 keeps the SB Pro registers as views of its own pairs.
    static constexpr struct {
        std::uint8_t pro, left;
    } kPairs[] = {{0x04, 0x32}, {0x22, 0x30}, {0x26, 0x34}, {0x28, 0x36}, {0x2E, 0x38}};
    // Each SB Pro register's high nibble goes to the left register and its low nibble to the
    // right, both moved to the high nibble with 0x08 added. Writing 0xC4 to 0x22 sets 0x30 = 0xC8
    // and 0x31 = 0x48. Writing either side rebuilds the SB Pro register from the two high nibbles,
    // back to 0xC4.
    for (const auto& pair : kPairs) {
        if (index == pair.pro) {
            mixer_[pair.left] = static_cast<std::uint8_t>((value & 0xF0) | 0x08);
            mixer_[pair.left + 1] = static_cast<std::uint8_t>((value << 4) | 0x08);
        } else if (index == pair.left || index == pair.left + 1) {
            mixer_[pair.pro] = static_cast<std::uint8_t>((mixer_[pair.left] & 0xF0) |
                                                         (mixer_[pair.left + 1] >> 4));
        }
    }
    // Bits 0 to 2 of 0x0A mirror bits 5 to 7 of 0x3A: 0x05 becomes 0xA0, and 0xA0 becomes 0x05.
    if (index == 0x0A)
        mixer_[0x3A] = static_cast<std::uint8_t>((value & 0x07) << 5);
    if (index == 0x3A)
        mixer_[0x0A] = static_cast<std::uint8_t>(value >> 5);
}

}  // namespace pc
