// The first stage of the presented picture's path: the VGA's scan-out drawn into a
// picture at the mode's own size, drawn again only when it can have changed.
#pragma once

#include <cstdint>

#include "host/display/scanout.h"
#include "pc/machine/types.h"

namespace pc {
class Mouse;
class Vga;
}  // namespace pc

namespace host {

class ScanoutSource {
  public:
    // True when the scan-out at `now` may differ from the picture last drawn: video
    // memory, the DAC or the mode changed, or a text screen blinked.
    bool changed(const pc::Vga& vga, pc::Nanoseconds now) const;
    // The scan-out at `now`. `mouse` (may be null) adds the text-mode pointer.
    const Picture& draw(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now);

  private:
    Picture picture_;
    pc::Nanoseconds time_ = pc::kNever;
    std::uint64_t changes_ = 0;
};

}  // namespace host
