/*
 * Clamps a requested pointer position into the 640x200 grid, so negatives become 0.
 */
#include "pc/input/mouse.h"

#include <algorithm>

namespace pc {

void Mouse::set_position(int x, int y) {
    x_ = static_cast<std::uint16_t>(std::clamp(x, 0, 639));
    y_ = static_cast<std::uint16_t>(std::clamp(y, 0, 199));
}

}  // namespace pc
