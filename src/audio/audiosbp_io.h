// The Sound Blaster driver's port access shared by its files: the DSP's and mixer's
// registers at the card's base port, the settling delay, the speaker and the 8-bit DMA mask.

#pragma once

#include <cstdint>

namespace sbp_io {

// Port offsets from the base.
constexpr int kMixerIndex = 0x4, kMixerData = 0x5, kReset = 0x6, kReadData = 0xA, kWriteData = 0xC,
              kReadStatus = 0xE;

std::uint16_t port(int offset);

// A delay of at least 50 ms after a DSP reset and a speaker change.
void settle();

void dsp_write_limit(std::uint8_t value, std::uint16_t limit);
std::uint8_t dsp_read_limit(std::uint16_t limit);
std::uint8_t mixer_read(std::uint8_t reg);
void mixer_write(std::uint8_t reg, std::uint8_t value);
void speaker_off();

// Masks the 8-bit DMA channel (audiosbp_ring.cpp).
void mask_dma8();

}  // namespace sbp_io
