// The Sound Blaster card model (DSP, mixer) on the machine's port bus, with its 8237 DMA
// channels and IRQ line.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Machine;

struct SoundBlasterConfig {
    enum class Model { none, sb1, sb2, sbpro, sb16 };
    Model model = Model::sb16;
    std::uint16_t port = 0x220;
    int irq = 5;
    int dma8 = 1;
    int dma16 = 5;
};

// "sb16", "sbpro", "sb2", "sb1", "none"; false on anything else.
bool parse_card_model(const std::string& text, SoundBlasterConfig& config);
// "A220,I5,D1,H5" (any subset, any order); false on a bad token.
bool parse_sb_resources(const std::string& text, SoundBlasterConfig& config);
// Puts the card (unless model none) and the DMA controller on the machine.
void attach_sound_blaster(Machine& machine, const SoundBlasterConfig& config);

}  // namespace pc
