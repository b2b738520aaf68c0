// Two cascaded 8259 interrupt controllers: masks at 21h/A1h, EOI at 20h/A0h, IRQ 2 cascade.
// IRQ 0-7 use vectors 08h-0Fh, IRQ 8-15 vectors 70h-77h.
#pragma once

#include <cstdint>

#include "pc/machine/types.h"

namespace pc {

class Pic : public IoDevice {
  public:
    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    void raise(int irq);  // edge: the line asks for service once
    // The highest-priority deliverable IRQ (unmasked, requested, not in service at equal or
    // higher priority), or -1. Delivery marks it in service until EOI.
    int next_deliverable() const;
    void begin_service(int irq);
    static std::uint8_t vector_for(int irq) { return irq < 8 ? 0x08 + irq : 0x70 + (irq - 8); }

    std::uint8_t mask(int controller) const { return mask_[controller]; }
    std::uint8_t requests(int controller) const { return request_[controller]; }
    std::uint8_t in_service(int controller) const { return in_service_[controller]; }

  private:
    std::uint8_t mask_[2] = {0xB8, 0xBF};  // as a DOS machine boots: timer, kbd, cascade on
    std::uint8_t request_[2] = {0, 0};
    std::uint8_t in_service_[2] = {0, 0};
    bool read_in_service_[2] = {false, false};  // OCW3: port 20h/A0h reads ISR instead of IRR
};

}  // namespace pc
