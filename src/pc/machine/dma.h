// The two Intel 8237 DMA controllers of an AT: channels 0-3 move bytes (ports 00h-0Fh),
// channels 4-7 move 16-bit words (ports C0h-DFh), with the page registers at 81h-8Fh.
// Devices hand their data to a channel; the controller writes it into physical memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine/types.h"

namespace pc {

class PhysicalMemory;

class Dma8237 : public IoDevice, public TimedDevice {
  public:
    explicit Dma8237(PhysicalMemory& memory) : memory_(memory) {}

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    // The controller moves only when a device asks; it has no timing of its own.
    void advance_to(Nanoseconds) override {}
    Nanoseconds next_event() const override { return kNever; }

    // Whether the channel answers a device's request now (unmasked, writing to memory):
    // the acknowledge a device waits for before it hands over data.
    bool acknowledges(int channel) const;
    // A device transfers `count` bytes (channels 0-3) into memory on `channel`. Returns how
    // many the channel took: none while it is masked or not programmed for writes to
    // memory, fewer than offered when it reaches terminal count without auto-initialise
    // (it then masks itself, as the chip does).
    std::size_t transfer_to_memory(int channel, const std::uint8_t* bytes, std::size_t count);
    // The same for 16-bit channels 5-7: `count` words.
    std::size_t transfer_words_to_memory(int channel, const std::uint16_t* words,
                                         std::size_t count);

    struct Channel {
        std::uint16_t base_address = 0, base_count = 0;
        std::uint16_t address = 0, count = 0;
        std::uint8_t page = 0;
        std::uint8_t mode = 0;
        bool masked = true;
        bool terminal_count = false;  // status bit, cleared when the status is read
    };
    const Channel& channel(int number) const { return channels_[number]; }

    // I/O ports the controllers answer on (for mapping on the port bus).
    static constexpr std::uint16_t kPagePortFirst = 0x81, kPagePortLast = 0x8F;
    static constexpr std::uint16_t kHighFirst = 0xC0, kHighLast = 0xDF;

  private:
    bool accepts_writes(const Channel& ch) const;
    void step(Channel& ch);
    void reach_terminal_count(Channel& ch);
    void register_write(int controller, int reg, std::uint8_t value);
    std::uint8_t register_read(int controller, int reg);

    PhysicalMemory& memory_;
    Channel channels_[8];
    bool flip_flop_[2] = {false, false};
};

}  // namespace pc
