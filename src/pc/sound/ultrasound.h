// The UltraSound card model: its mix control register at the base port and its recording
// converter, which samples the machine's analogue inputs as signed 8-bit bytes.
#pragma once

#include <cstdint>
#include <string>

#include "pc/sound/sampling_card.h"
#include "pc/machine/types.h"

namespace pc {

class Machine;

// The card's jumpers and settings, in the order of the ULTRASND variable.
struct UltraSoundConfig {
    std::uint16_t port = 0x240;
    int dma1 = 1;
    int dma2 = 1;
    int irq1 = 11;
    int irq2 = 5;
};

// The ULTRASND environment value describing the card ("240,1,1,11,5").
std::string ultrasnd_text(const UltraSoundConfig& config);

class UltraSound : public IoDevice, public SamplingCard {
  public:
    // Mix control register bits.
    static constexpr std::uint8_t kLineInDisable = 0x01;
    static constexpr std::uint8_t kOutputDisable = 0x02;
    static constexpr std::uint8_t kMicEnable = 0x04;

    UltraSound(Machine& machine, const UltraSoundConfig& config);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    const UltraSoundConfig& config() const { return config_; }
    // The mix control register is write-only on the card; the model shows it for the kit
    // and for tests.
    std::uint8_t mix_control() const { return mix_control_; }

    // What the kit keeps for the card while it is open; it lives as long as the card.
    struct KitState {
        bool open = false;
        std::uint32_t record_frequency = 44100;
    };
    KitState& kit() { return kit_; }

  protected:
    // The CD connector is always heard; line and microphone follow the mix control bits.
    InputGains gains() const override;
    std::uint8_t encode(float value) const override { return encode_signed8(value); }

  private:
    UltraSoundConfig config_;
    std::uint8_t mix_control_ = kLineInDisable | kOutputDisable;  // as at power-on
    KitState kit_;
};

// Puts the card on the machine (ports base..base+0xF) and sets ULTRASND in the DOS
// environment to match unless it is set already.
UltraSound& attach_ultrasound(Machine& machine, const UltraSoundConfig& config);

}  // namespace pc
