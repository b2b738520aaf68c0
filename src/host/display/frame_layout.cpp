/*
 * Places the 4:3 picture and the panel boxes in an output frame. The panel goes on the side or the
 * bottom, whichever has more room left over.
 */
#include "host/display/frame_layout.h"

#include <algorithm>
#include <cstdint>

namespace host {

bool is_four_by_three(int width, int height) {
    return std::int64_t{width} * 3 == std::int64_t{height} * 4;
}

FrameLayout frame_layout(int width, int height) {
    FrameLayout layout;
    // A 4:3 frame, or one with no area, gets the whole frame as picture and no panel.
    if (is_four_by_three(width, height) || width <= 0 || height <= 0) {
        layout.picture = {0, 0, width, height};
        return layout;
    }
    // E.g. 1920x1080: min(1920, 1440) = 1440, picture 1440x1080, spare 480 by 0, so the panel is
    // the right-hand 480x1080.
    const int picture_width = std::min(width, height * 4 / 3) / 8 * 8;
    const int picture_height = picture_width * 3 / 4;
    const int spare_width = width - picture_width;
    const int spare_height = height - picture_height;
    if (spare_width >= spare_height) {
        // Half the spare room, rounded down to even, so the picture starts on an even row or
        // column.
        const int top = spare_height / 2 / 2 * 2;
        layout.picture = {0, top, picture_width, picture_height};
        layout.panels.push_back({picture_width, 0, spare_width, height});
        return layout;
    }
    const int left = spare_width / 2 / 2 * 2;
    // E.g. 1080x1920: picture 1080x810, spare height 1110, and 2220 >= 810, so top = 554 and
    // panels of 554 and 556 rows go above and below.
    if (spare_height * 2 >= picture_height) {
        const int top = spare_height / 2 / 2 * 2;
        layout.picture = {left, top, picture_width, picture_height};
        layout.panels.push_back({0, 0, width, top});
        layout.panels.push_back({0, top + picture_height, width, height - top - picture_height});
    } else {
        layout.picture = {left, 0, picture_width, picture_height};
        layout.panels.push_back({0, picture_height, width, spare_height});
    }
    return layout;
}

}  // namespace host
