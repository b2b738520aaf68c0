#include "pc/machine/pic.h"

namespace pc {

namespace {

constexpr int controller_of(std::uint16_t port) {
    return (port & 0x80) ? 1 : 0;
}

// The lowest set bit: the highest-priority level in a fully nested controller.
int lowest_bit(std::uint8_t bits) {
    for (int level = 0; level < 8; ++level) {
        if (bits & (1u << level))
            return level;
    }
    return -1;
}

}  // namespace

std::uint8_t Pic::read(std::uint16_t port) {
    const int c = controller_of(port);
    if (port & 1)
        return mask_[c];
    return read_in_service_[c] ? in_service_[c] : request_[c];
}

void Pic::write(std::uint16_t port, std::uint8_t value) {
    const int c = controller_of(port);
    if (port & 1) {
        mask_[c] = value;
        return;
    }
    if (value & 0x10)
        return;          // initialisation words: the BIOS set-up is kept
    if (value & 0x08) {  // OCW3: choose what the command port reads
        if (value & 0x02)
            read_in_service_[c] = (value & 0x01) != 0;
        return;
    }
    // OCW2: end of interrupt.
    switch (value & 0xE0) {
        case 0x20: {  // non-specific: the highest-priority level in service
            const int level = lowest_bit(in_service_[c]);
            if (level >= 0)
                in_service_[c] &= static_cast<std::uint8_t>(~(1u << level));
            break;
        }
        case 0x60:  // specific
            in_service_[c] &= static_cast<std::uint8_t>(~(1u << (value & 7)));
            break;
        default:
            break;
    }
}

void Pic::raise(int irq) {
    if (irq < 0 || irq > 15)
        return;
    request_[irq >> 3] |= static_cast<std::uint8_t>(1u << (irq & 7));
}

int Pic::next_deliverable() const {
    if ((request_[0] | request_[1]) == 0)
        return -1;  // the usual case, asked at every poll
    for (int level = 0; level < 8; ++level) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << level);
        if (in_service_[0] & bit)
            return -1;
        if (mask_[0] & bit)
            continue;
        if (level == 2) {  // the slave controller answers through the cascade line
            for (int slave = 0; slave < 8; ++slave) {
                const std::uint8_t slave_bit = static_cast<std::uint8_t>(1u << slave);
                if (in_service_[1] & slave_bit)
                    break;
                if ((request_[1] & slave_bit) && !(mask_[1] & slave_bit))
                    return 8 + slave;
            }
            continue;
        }
        if (request_[0] & bit)
            return level;
    }
    return -1;
}

void Pic::begin_service(int irq) {
    if (irq < 0 || irq > 15)
        return;
    const int c = irq >> 3;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (irq & 7));
    request_[c] &= static_cast<std::uint8_t>(~bit);
    in_service_[c] |= bit;
    if (c == 1)
        in_service_[0] |= 0x04;
}

}  // namespace pc
