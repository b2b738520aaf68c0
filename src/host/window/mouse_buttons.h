// The mouse buttons as the program sees them. A button goes down at once; one let go
// sooner than kShortestPress of machine time after it went down is let go then, so a quick
// tap, whose press and release arrive together, is never lost between two of the
// program's looks at the mouse.
#pragma once

#include <cstdint>

#include "pc/input/mouse.h"
#include "pc/machine/types.h"

namespace host {

class MouseButtons {
  public:
    static constexpr pc::Nanoseconds kShortestPress = 50 * pc::kMillisecond;

    // The buttons the user holds now (bit 0 left, 1 right, 2 middle).
    void set(pc::Mouse& mouse, std::uint16_t buttons, pc::Nanoseconds now) {
        const std::uint16_t held = mouse.buttons();
        const auto pressed = static_cast<std::uint16_t>(buttons & ~held);
        if (pressed != 0) {
            mouse.set_buttons(static_cast<std::uint16_t>(held | pressed));
            press_time_ = now;
        }
        wanted_ = buttons;
        update(mouse, now);
    }
    // Lets go the buttons released by now whose press has lasted long enough.
    void update(pc::Mouse& mouse, pc::Nanoseconds now) {
        if (mouse.buttons() != wanted_ && now - press_time_ >= kShortestPress) {
            mouse.set_buttons(wanted_);
        }
    }
    // When a release that waits is due; kNever when none waits.
    pc::Nanoseconds release_time(const pc::Mouse& mouse) const {
        return mouse.buttons() != wanted_ ? press_time_ + kShortestPress : pc::kNever;
    }
    std::uint16_t wanted() const { return wanted_; }

  private:
    std::uint16_t wanted_ = 0;
    pc::Nanoseconds press_time_ = 0;
};

}  // namespace host
