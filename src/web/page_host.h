// The page's side of the virtual PC: it keeps the page responsive while Morvane computes,
// draws the scan-out when the browser paints, and tells the page when Morvane has ended.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine/machine.h"
#include "web/browser_clock.h"

namespace web {

class PageHost : public pc::HostHooks {
  public:
    explicit PageHost(BrowserClock& clock) : clock_(clock) {}

    void poll(pc::Machine& machine) override;

    // The mouse buttons the page sees. A button goes down at once; one let go sooner than
    // kShortestPress of the program's running time after it went down is let go then, so
    // a quick tap is never lost between two of Morvane's looks at the mouse.
    void set_mouse_buttons(pc::Machine& machine, std::uint16_t buttons);
    int program_exit(pc::Machine& machine, int code) override;

    // Draws the scan-out as RGBA bytes if it changed since the last call (or the text
    // blinked); true when there is a new picture.
    bool draw(pc::Machine& machine);
    const std::uint8_t* pixels() const {
        return reinterpret_cast<const std::uint8_t*>(rgba_.data());
    }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    BrowserClock& clock_;
    std::uint16_t wanted_buttons_ = 0;
    bool press_seen_ = true;  // the program has run since the last press
    pc::Nanoseconds press_time_ = 0;
    std::vector<std::uint32_t> rgba_;
    int width_ = 0, height_ = 0;
    std::uint64_t drawn_changes_ = 0;
    pc::Nanoseconds drawn_time_ = pc::kNever;
};

}  // namespace web
