// The progress line of a headless render on a terminal: machine time rendered, the total
// when it is known, and the speed as a multiple of real time.
#pragma once

#include <chrono>
#include <string>

#include "pc/machine/types.h"

namespace host {

// "Rendered 1:23 of 3:45 (4.2x real time)"; `total` 0: unknown; `speed` below 0: unknown.
std::string progress_text(pc::Nanoseconds rendered, pc::Nanoseconds total, double speed);

class ProgressLine {
  public:
    // Shows nothing unless enabled (standard error is a terminal).
    void enable(bool on);
    // Redraws the line at most four times a second of wall time.
    void update(pc::Nanoseconds rendered, pc::Nanoseconds total);
    // Ends the line so that later messages start on their own.
    void finish();

  private:
    bool enabled_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_{};
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace host
