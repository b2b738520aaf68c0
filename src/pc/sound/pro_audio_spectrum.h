// The Pro AudioSpectrum card model: its mixer (input channels of mixer 0x40 and the volume
// indexes, levels 0..15) and its recording converter, which samples the CD, line and
// microphone inputs at their mixer levels as unsigned 8-bit bytes.
#pragma once

#include <cstdint>

#include "pc/sound/sampling_card.h"
#include "pc/machine/types.h"

namespace pc {

class Machine;

// What the resident driver keeps in memory for the card; it lives as long as the card.
struct PasDriverState {
    std::uint16_t block_size = 720;
    bool pcm_open = false;
    std::uint16_t dma_segment = 0;  // the DMA buffer PCM buffering took from DOS
    std::uint16_t rate = 44100;
    bool stereo = false;
    bool input = false;  // a block was started and is not yet handed over or stopped
    bool mixer_saved = false;
    std::uint8_t saved_mixer[16] = {};
    std::uint8_t saved_volumes[8] = {};
};

class ProAudioSpectrum : public IoDevice, public SamplingCard {
  public:
    static constexpr std::uint16_t kPort = 0x388;  // ports 388h-38Bh
    static constexpr int kInputMixer = 0x40;
    static constexpr int kChannels = 16;
    static constexpr int kVolumes = 8;
    static constexpr int kMaxLevel = 15;
    static constexpr int kHardwareVersion = 1;
    // Channels of mixer 0x40 that feed the converter: left, right.
    static constexpr int kCdChannels[2] = {0, 15};
    static constexpr int kLineChannels[2] = {6, 13};
    static constexpr int kMicChannels[2] = {5, 12};

    explicit ProAudioSpectrum(Machine& machine);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    // Levels 0..15; a mixer, channel or index the card does not have reads 0 and ignores
    // writes, and written levels are limited to 0..15.
    int mixer_level(int mixer, int channel) const;
    void set_mixer_level(int mixer, int channel, int level);
    int volume(int index) const;
    void set_volume(int index, int level);

    PasDriverState& driver() { return driver_; }

  protected:
    InputGains gains() const override;
    std::uint8_t encode(float value) const override { return encode_unsigned8(value); }

  private:
    std::uint8_t mixer_[kChannels];
    std::uint8_t volumes_[kVolumes];
    PasDriverState driver_;
};

// Puts the card on the machine.
ProAudioSpectrum& attach_pro_audio_spectrum(Machine& machine);

}  // namespace pc
