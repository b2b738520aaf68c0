/*
 * Implements both clocks. The virtual clock's wait only ever moves its time forward. The live
 * clock measures elapsed time from a steady time point taken at construction and sleeps against
 * that same point.
 */
#include "pc/machine/clock.h"

#include <thread>

namespace pc {

void VirtualClock::wait_until(Nanoseconds when) {
    if (when > now_)
        now_ = when;
}

LiveClock::LiveClock() : start_(std::chrono::steady_clock::now()) {}

Nanoseconds LiveClock::now() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<Nanoseconds>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

void LiveClock::wait_until(Nanoseconds when) {
    if (when > now())
        std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(when));
}

}  // namespace pc
