// Machine time: live (host monotonic clock) or virtual (advances only when polled).
#pragma once

#include <chrono>

#include "pc/machine/types.h"

namespace pc {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Nanoseconds now() const = 0;
    virtual bool is_virtual() const = 0;
    // A poll point: virtual clocks add their quantum; live clocks read the host clock.
    virtual void tick() = 0;
    // The time a poll point adds (0 for a live clock).
    virtual Nanoseconds quantum() const = 0;
    // Move to `when` (virtual: jump; live: sleep until then). Never goes backwards.
    virtual void wait_until(Nanoseconds when) = 0;
};

// Time that moves only when the program polls: a fixed quantum per poll, jumps on waits.
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(Nanoseconds quantum) : quantum_(quantum) {}
    Nanoseconds now() const override { return now_; }
    bool is_virtual() const override { return true; }
    void tick() override { now_ += quantum_; }
    Nanoseconds quantum() const override { return quantum_; }
    void wait_until(Nanoseconds when) override;

  private:
    Nanoseconds quantum_;
    Nanoseconds now_ = 0;
};

// The host's monotonic clock, counted from the moment the clock was built.
class LiveClock : public Clock {
  public:
    LiveClock();
    Nanoseconds now() const override;
    bool is_virtual() const override { return false; }
    void tick() override {}
    Nanoseconds quantum() const override { return 0; }
    void wait_until(Nanoseconds when) override;

  private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace pc
