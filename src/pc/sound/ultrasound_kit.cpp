/*
 * Implements the kit calls on the installed machine. Each call finds the UltraSound whose base
 * port matches, and one global base port remembers the card opened last. Opening validates the
 * voice count, DMA channels and IRQs, closes the card opened before and resets the kit state.
 * Recording and mix calls act only while that card is open. Mix changes are written through the
 * port bus, so they reach the card as a program's port writes would.
 */
#include "pc/sound/ultrasound_kit.h"

#include <cstdint>

#include "pc/machine/machine.h"
#include "pc/dos/physical_memory.h"
#include "pc/machine/port_bus.h"
#include "pc/machine/services.h"
#include "pc/sound/ultrasound.h"

namespace {

constexpr int kMinVoices = 14, kMaxVoices = 32;

// The base port of the card opened last, 0 when none.
std::uint16_t open_port = 0;

// Every kit call reaches the card on the bus: the machine catches up first.
void bus_access() {
    if (pc::machine_installed())
        pc::machine().poll();
}

pc::UltraSound* card_at(std::uint16_t port) {
    if (!pc::machine_installed())
        return nullptr;
    // The bus maps a card over base..base+0xF, so the port check rejects, for example, a probe at
    // base+4 that would otherwise find the same card.
    auto* card = dynamic_cast<pc::UltraSound*>(pc::machine().ports().device_at(port));
    return card != nullptr && card->config().port == port ? card : nullptr;
}

pc::UltraSound* open_card() {
    pc::UltraSound* card = open_port != 0 ? card_at(open_port) : nullptr;
    return card != nullptr && card->kit().open ? card : nullptr;
}

// Channel 0 passes only for the optional setting, where it means none.
bool is_dma(int channel, bool optional) {
    return (optional && channel == 0) || channel == 1 || channel == 3 ||
           (channel >= 5 && channel <= 7);
}

bool is_irq(int irq, bool optional) {
    switch (irq) {
        case 0:
            return optional;
        case 2:
        case 3:
        case 5:
        case 7:
        case 11:
        case 12:
        case 15:
            return true;
        default:
            return false;
    }
}

// Read-modify-write of the (write-only) mix control register.
void mix_control(std::uint8_t set, std::uint8_t clear) {
    if (pc::UltraSound* card = open_card()) {
        // The card keeps only the last byte written, so the new value starts from the model's
        // copy. The write goes through outp so that the card's port handler stores it.
        outp(open_port, static_cast<std::uint8_t>((card->mix_control() | set) & ~clear));
    }
}

}  // namespace

int ultra_probe(std::uint16_t base_port) {
    bus_access();
    return card_at(base_port) != nullptr ? 0 : kUltraFailure;
}

int ultra_open(const UltraCardConfig& config, int voices) {
    bus_access();
    pc::UltraSound* card = card_at(config.base_port);
    // Every check runs before the open card is closed, so a refused open leaves the earlier card
    // open.
    if (card == nullptr || voices < kMinVoices || voices > kMaxVoices ||
        !is_dma(config.dma1, false) || !is_dma(config.dma2, true) || !is_irq(config.irq1, false) ||
        !is_irq(config.irq2, true)) {
        return kUltraFailure;
    }
    ultra_close();
    open_port = config.base_port;
    // A fresh state drops the previous record frequency, which is back to 44100 until it is set
    // again. The voice count is checked but not kept.
    card->kit() = pc::UltraSound::KitState{};
    card->kit().open = true;
    return 0;
}

void ultra_close() {
    if (pc::UltraSound* card = open_card()) {
        card->stop_block();
        card->kit().open = false;
    }
    open_port = 0;
}

void ultra_set_record_frequency(std::uint32_t hertz) {
    if (pc::UltraSound* card = open_card())
        card->kit().record_frequency = hertz;
}

int UltraRecordData(std::uint8_t* buffer, std::uint8_t control, std::uint16_t length, int option1,
                    int option2) {
    bus_access();
    pc::UltraSound* card = open_card();
    if (card == nullptr || buffer == nullptr || option1 != 0 || option2 != 0)
        return 0;
    const auto base = reinterpret_cast<std::uintptr_t>(pc::machine().memory().data());
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    // The buffer's offset from the start of machine memory is the physical address the card
    // records into.
    if (address < base || address - base >= pc::PhysicalMemory::kSize)
        return 0;
    const bool stereo = (control & 0x02) != 0;
    return card->start_block(static_cast<std::uint32_t>(address - base), length,
                             card->kit().record_frequency, stereo)
               ? 1
               : 0;
}

int ultra_recording() {
    bus_access();
    const pc::UltraSound* card = open_card();
    return card != nullptr && card->block_running() ? 1 : 0;
}

void ultra_output_on() {
    mix_control(0, pc::UltraSound::kOutputDisable);
}
void ultra_line_in_on() {
    mix_control(0, pc::UltraSound::kLineInDisable);
}
void ultra_line_in_off() {
    mix_control(pc::UltraSound::kLineInDisable, 0);
}
void ultra_mic_in_on() {
    mix_control(pc::UltraSound::kMicEnable, 0);
}
void ultra_mic_in_off() {
    mix_control(0, pc::UltraSound::kMicEnable);
}
