// The I/O port bus: byte and word accesses dispatched to device models.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine/types.h"

namespace pc {

class PortBus {
  public:
    // Ports first..last (inclusive) go to `device`; later mappings win over earlier ones.
    void map(std::uint16_t first, std::uint16_t last, IoDevice* device);
    void unmap(IoDevice* device);
    // Unmapped ports read 0xFF and ignore writes, as on an ISA bus.
    std::uint8_t read(std::uint16_t port);
    void write(std::uint16_t port, std::uint8_t value);
    std::uint16_t read_word(std::uint16_t port);  // low byte from port, high from port + 1
    void write_word(std::uint16_t port, std::uint16_t value);
    // The device answering `port`, or null (kits find their card by its base port).
    IoDevice* device_at(std::uint16_t port) const { return find(port); }

  private:
    struct Range {
        std::uint16_t first, last;
        IoDevice* device;
    };
    IoDevice* find(std::uint16_t port) const;
    std::vector<Range> ranges_;
};

}  // namespace pc
