// The frame stage of the presented picture: a picture of any shape holding the 4:3 picture
// at the largest size that fits (nearest neighbour, as a 4:3 video of that size shows it)
// and the song's panel around it. A 4:3 size passes the picture through untouched (it is
// stretched by the output, as before).
#pragma once

#include "host/display/frame_layout.h"
#include "host/display/scanout.h"
#include "host/display/song_panel.h"

namespace host {

class PictureFrame {
  public:
    // `width` x `height`: the output's size. `panel` false: the panel stays black.
    PictureFrame(int width, int height, bool panel);

    // True when the output is not 4:3 and so gets a frame.
    bool active() const {
        return !layout_.panels.empty() || layout_.picture.width != width_ ||
               layout_.picture.height != height_;
    }
    const FrameLayout& layout() const { return layout_; }

    // The picture to output for `presented` at `moment`: `presented` itself when the stage
    // is not active, else the frame (valid until the next call).
    const Picture& apply(const Picture& presented, const PanelMoment& moment);

    const SongPanel& panel() const { return panel_; }

  private:
    int width_, height_;
    bool panel_on_;
    FrameLayout layout_;
    Picture frame_;
    SongPanel panel_;
    std::vector<int> source_x_;  // per column of the picture box: the presented column
    int source_width_ = 0;
};

}  // namespace host
