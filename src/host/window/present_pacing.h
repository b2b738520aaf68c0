// When the window shows its next picture: one picture per turn, turns a refresh interval
// apart. A picture that cannot change before its turn may be shown ahead of it, while the
// program waits, so the window need not wake for it on its own.
#pragma once

#include <algorithm>
#include <chrono>

namespace host {

class PresentPacing {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PresentPacing(Clock::duration interval) : interval_(interval) {}

    // The earliest time the next picture is shown when it is not shown ahead: its turn,
    // and no sooner than half an interval after the last one.
    Clock::time_point turn() const { return std::max(next_, last_ + interval_ / 2); }
    bool due(Clock::time_point now) const { return now >= turn(); }
    // True when the picture, which stays as it is until `unchanged_until`, would still be
    // the same at its turn: showing it now shows what the turn would show, sooner.
    bool may_show_ahead(Clock::time_point now, Clock::time_point unchanged_until) const {
        return now - last_ >= interval_ / 2 && unchanged_until >= turn();
    }
    // A picture was shown at `now`: the next turn is an interval after this one, so that
    // pictures shown ahead or a little late keep the average rate; after a whole interval
    // without a picture the turns start again from now rather than catch up in a burst.
    void shown(Clock::time_point now) {
        last_ = now;
        next_ += interval_;
        if (next_ < now) {
            next_ = now + interval_;
        }
    }

  private:
    Clock::duration interval_;
    Clock::time_point next_{};
    Clock::time_point last_{};
};

}  // namespace host
