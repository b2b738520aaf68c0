// Timer channel 0: raises IRQ 0 at 18.2 Hz (1193182 / 65536 Hz).
#pragma once

#include "pc/machine/types.h"

namespace pc {

class Pic;

class Pit : public TimedDevice {
  public:
    explicit Pit(Pic& pic) : pic_(pic) {}
    void advance_to(Nanoseconds now) override;
    Nanoseconds next_event() const override;
    static constexpr Nanoseconds kTickPeriod = 54'925'494;  // 65536 / 1193182 s

  private:
    Pic& pic_;
    Nanoseconds next_tick_ = kTickPeriod;
};

}  // namespace pc
