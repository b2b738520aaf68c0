// The Sound Blaster on the machine: its parts attached to the port bus, DMA and interrupt
// controller, and its ports.

#include "pc/sound/sound_blaster.h"

#include <memory>

#include "pc/dos/dos.h"
#include "pc/machine/clock.h"
#include "pc/machine/dma.h"
#include "pc/machine/machine.h"
#include "pc/machine/port_bus.h"

namespace pc {

namespace {

// Port offsets from the base.
constexpr std::uint16_t kMixerIndex = 0x4, kMixerData = 0x5, kReset = 0x6, kReadData = 0xA,
                        kWrite = 0xC, kReadStatus = 0xE, kAck16 = 0xF;

}  // namespace

// Builds the 8237 DMA controller before the card because the card's constructor takes a reference
// to it. The DMA controller is mapped and added even for model none. Each raw pointer is taken
// with get() before ownership moves to the machine through add_device.
SoundBlasterParts attach_sound_blaster_parts(Machine& machine, const SoundBlasterConfig& config) {
    SoundBlasterParts parts;
    auto dma = std::make_unique<Dma8237>(machine.memory());
    parts.dma = dma.get();
    machine.ports().map(0x00, 0x0F, parts.dma);
    machine.ports().map(Dma8237::kPagePortFirst, Dma8237::kPagePortLast, parts.dma);
    machine.ports().map(Dma8237::kHighFirst, Dma8237::kHighLast, parts.dma);
    machine.add_device(std::move(dma));
    // Model none leaves parts.card null and does not touch BLASTER.
    if (config.model != SoundBlasterConfig::Model::none) {
        auto card = std::make_unique<SoundBlaster>(machine, config, *parts.dma);
        parts.card = card.get();
        // The card answers 16 ports from its base, for example 0x220 to 0x22F.
        machine.ports().map(config.port, static_cast<std::uint16_t>(config.port + 0xF), parts.card);
        machine.add_device(std::move(card));
        // The analogue inputs then take their CD speaker levels from this card's cd_speaker_gains.
        machine.analogue_inputs().speaker_mixer = parts.card;
        // What the card's installation puts in AUTOEXEC.BAT, unless the environment has one.
        if (machine.dos().getenv("BLASTER") == nullptr) {
            machine.dos().setenv("BLASTER", blaster_text(config));
        }
    }
    return parts;
}

void attach_sound_blaster(Machine& machine, const SoundBlasterConfig& config) {
    attach_sound_blaster_parts(machine, config);
}

// The DSP version comes from the model, for example 0x0405 for sb16. It must be set before
// mixer_reset, which chooses its defaults by version.
SoundBlaster::SoundBlaster(Machine& machine, const SoundBlasterConfig& config, Dma8237& dma)
    : machine_(machine), config_(config), dma_(dma) {
    using Model = SoundBlasterConfig::Model;
    switch (config.model) {
        case Model::sb1:
            version_ = 0x0105;
            break;
        case Model::sb2:
            version_ = 0x0201;
            break;
        case Model::sbpro:
            version_ = 0x0302;
            break;
        case Model::sb16:
            version_ = 0x0405;
            break;
        case Model::none:
            version_ = 0;
            break;
    }
    mixer_reset();
}

Nanoseconds SoundBlaster::now() const {
    return machine_.clock().now();
}

bool SoundBlaster::has_mixer() const {
    return version_ >= 0x0300;
}

std::uint8_t SoundBlaster::read(std::uint16_t port) {
    // The offset is computed in 16 bits, so a port below the base wraps to a large value and falls
    // through to the default.
    switch (static_cast<std::uint16_t>(port - config_.port)) {
        case kMixerData:
            // The SB 1 and SB 2 have no mixer and read 0xFF here.
            return has_mixer() ? mixer_read(mixer_index_) : 0xFF;
        case kReadData:
            // An empty queue gives the last byte read again rather than a fresh value.
            if (!read_queue_.empty()) {
                last_read_ = read_queue_.front();
                read_queue_.pop_front();
            }
            return last_read_;
        case kWrite:
            // The DSP reports busy for a moment after each byte it is given.
            if (busy_reads_ > 0) {
                --busy_reads_;
                return 0xFF;
            }
            return 0x7F;
        // Reading this port acknowledges the 8-bit interrupt. Bit 7 is set while bytes wait in the
        // read queue.
        case kReadStatus:
            irq8_pending_ = false;
            return read_queue_.empty() ? 0x7F : 0xFF;
        case kAck16:
            // Only DSP version 4 (SB16) has a 16-bit interrupt to acknowledge. Older models just
            // read 0xFF.
            if (version_ >= 0x0400)
                irq16_pending_ = false;
            return 0xFF;
        default:
            return 0xFF;
    }
}

void SoundBlaster::write(std::uint16_t port, std::uint8_t value) {
    switch (static_cast<std::uint16_t>(port - config_.port)) {
        case kMixerIndex:
            mixer_index_ = value;
            break;
        case kMixerData:
            if (has_mixer())
                mixer_write(mixer_index_, value);
            break;
        case kReset:
            // The DSP resets on the falling edge: 1 then 0. Writing 0 without a preceding 1 does
            // nothing.
            if (value & 1) {
                reset_line_ = true;
            } else if (reset_line_) {
                reset_line_ = false;
                dsp_reset();
            }
            break;
        case kWrite:
            // Parameter bytes are logged too, because every byte written here is recorded before
            // dispatch.
            if (log_on_)
                log_.push_back(value);
            // Exactly one following read of this port reports busy (0xFF), then it reads 0x7F
            // again.
            busy_reads_ = 1;
            dsp_command(value);
            break;
        default:
            break;
    }
}

}  // namespace pc
