/*
 * Routes port reads and writes to devices by inclusive port ranges, newest mapping first; word
 * accesses go as two byte accesses, low byte at the port.
 */
#include "pc/machine/port_bus.h"

#include <algorithm>

namespace pc {

void PortBus::map(std::uint16_t first, std::uint16_t last, IoDevice* device) {
    ranges_.push_back(Range{first, last, device});
}

void PortBus::unmap(IoDevice* device) {
    std::erase_if(ranges_, [device](const Range& range) { return range.device == device; });
}

IoDevice* PortBus::find(std::uint16_t port) const {
    // Searching from the back lets a later map shadow an earlier overlapping range.
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
        if (port >= it->first && port <= it->last)
            return it->device;
    }
    return nullptr;
}

std::uint8_t PortBus::read(std::uint16_t port) {
    IoDevice* device = find(port);
    // An unmapped port reads FFh, as an empty bus does; writes to it are dropped.
    return device ? device->read(port) : 0xFF;
}

void PortBus::write(std::uint16_t port, std::uint8_t value) {
    if (IoDevice* device = find(port))
        device->write(port, value);
}

std::uint16_t PortBus::read_word(std::uint16_t port) {
    const std::uint8_t low = read(port);
    // The cast makes port + 1 wrap from FFFFh to 0.
    const std::uint8_t high = read(static_cast<std::uint16_t>(port + 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

void PortBus::write_word(std::uint16_t port, std::uint16_t value) {
    write(port, static_cast<std::uint8_t>(value & 0xFF));
    write(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace pc
