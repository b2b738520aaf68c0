// Machine time in a browser tab: the page's monotonic clock. A wait returns to the browser's
// event loop (the program's stack is saved and restored by Asyncify), so the page keeps
// drawing, hearing keys and playing sound while Morvane waits.
#pragma once

#include "pc/machine/clock.h"

namespace web {

class BrowserClock : public pc::Clock {
  public:
    BrowserClock();
    pc::Nanoseconds now() const override;
    bool is_virtual() const override { return false; }
    void tick() override {}
    pc::Nanoseconds quantum() const override { return 0; }
    void wait_until(pc::Nanoseconds when) override;

    // Gives the browser a turn if the program has not waited for `longest`: a program
    // that computes without waiting must not freeze the page.
    void yield_if_busy(pc::Nanoseconds longest);

  private:
    double start_ms_;
    pc::Nanoseconds last_yield_ = 0;
};

}  // namespace web
