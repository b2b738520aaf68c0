// Cover art at the size of a box of the panel: its shape kept, each output pixel the
// average of the source pixels it covers (a photograph shrunk by picking pixels would
// shimmer).
#pragma once

#include "host/display/scanout.h"

namespace host {

// The largest size of `cover`'s shape within `max_width` x `max_height`; `out` is empty when
// the cover or the box is.
void scale_cover(const Picture& cover, int max_width, int max_height, Picture& out);

}  // namespace host
