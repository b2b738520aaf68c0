// Where the 4:3 picture and the panel go in a video frame of another shape.
#pragma once

#include <vector>

namespace host {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

struct FrameLayout {
    Box picture;  // the whole frame when it is 4:3
    // The panel: none, one box, or one above and one below the picture. Strips of a few
    // pixels that rounding the picture's size leaves are black.
    std::vector<Box> panels;
};

// True when `width` x `height` is 4:3: the picture fills it (stretched as before).
bool is_four_by_three(int width, int height);

// The picture at the largest 4:3 size with a width divisible by 8 (so that both sides are
// even) that fits. A frame wider than that gets the panel on the right; a taller one gets
// it below, split above and below the picture when it is at least half the picture's height
// (vertical videos: the picture stays in the middle, where the sites overlay nothing).
FrameLayout frame_layout(int width, int height);

}  // namespace host
