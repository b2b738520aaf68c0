/*
 * Models the UltraSound's port side. The card answers on sixteen ports from its base, keeps only
 * the mix control byte written at the base, and turns that byte into the input gains its sampling
 * side uses. Attaching it also publishes its resources in ULTRASND.
 */
#include "pc/sound/ultrasound.h"

#include <cstdio>
#include <memory>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/port_bus.h"

namespace pc {

std::string ultrasnd_text(const UltraSoundConfig& config) {
    char text[48];
    // The port is written in hex and the rest in decimal, so the defaults give "240,1,1,11,5".
    std::snprintf(text, sizeof text, "%X,%d,%d,%d,%d", config.port, config.dma1, config.dma2,
                  config.irq1, config.irq2);
    return text;
}

UltraSound::UltraSound(Machine& machine, const UltraSoundConfig& config)
    : SamplingCard(machine), config_(config) {}

std::uint8_t UltraSound::read(std::uint16_t) {
    return 0xFF;  // nothing the kit uses is readable
}

void UltraSound::write(std::uint16_t port, std::uint8_t value) {
    // Writes to the other fifteen ports are ignored.
    if (port == config_.port)
        mix_control_ = value;
}

InputGains UltraSound::gains() const {
    InputGains g;
    g.cd[0] = g.cd[1] = 1.0f;
    // The power-on value has the line disable bit set, so the line input stays silent until a
    // program clears it.
    if (!(mix_control_ & kLineInDisable))
        g.line[0] = g.line[1] = 1.0f;
    if (mix_control_ & kMicEnable)
        g.mic[0] = g.mic[1] = 1.0f;
    return g;
}

UltraSound& attach_ultrasound(Machine& machine, const UltraSoundConfig& config) {
    auto card = std::make_unique<UltraSound>(machine, config);
    // The reference is taken before ownership moves to the machine, which empties the pointer.
    UltraSound& attached = *card;
    machine.ports().map(config.port, static_cast<std::uint16_t>(config.port + 0xF), card.get());
    machine.add_device(std::move(card));
    // What the card's installation puts in AUTOEXEC.BAT, unless the environment has one.
    if (machine.dos().getenv("ULTRASND") == nullptr)
        machine.dos().setenv("ULTRASND", ultrasnd_text(config));
    return attached;
}

}  // namespace pc
