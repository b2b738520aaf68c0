// Machine time: live (host monotonic clock) or virtual (advances only when polled).
#pragma once

#include "pc/types.h"

namespace pc {

class Clock {
public:
    virtual ~Clock() = default;
    virtual Nanoseconds now() const = 0;
    virtual bool is_virtual() const = 0;
    // A poll point: virtual clocks add their quantum; live clocks read the host clock.
    virtual void tick() = 0;
    // Move to `when` (virtual: jump; live: sleep until then). Never goes backwards.
    virtual void wait_until(Nanoseconds when) = 0;
};

}  // namespace pc
