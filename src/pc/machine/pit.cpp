#include "pc/machine/pit.h"

#include "pc/machine/pic.h"

namespace pc {

void Pit::advance_to(Nanoseconds now) {
    // A tick missed while nobody polled is a single request, as an edge-triggered line gives.
    if (now < next_tick_)
        return;
    pic_.raise(0);
    const Nanoseconds behind = (now - next_tick_) / kTickPeriod;
    next_tick_ += (behind + 1) * kTickPeriod;
}

Nanoseconds Pit::next_event() const {
    return next_tick_;
}

}  // namespace pc
