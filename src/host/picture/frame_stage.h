// The frame stage of the presented picture's path, after the guard: a picture of another
// shape than 4:3 (the video's size) holding the picture and the song's panel (see
// PictureFrame). Put on the path only when the video is not 4:3.
#pragma once

#include <functional>

#include "host/display/picture_frame.h"
#include "host/picture/picture_stage.h"

namespace host {

class FrameStage : public PictureStage {
  public:
    // `moment` says what the panel shows at a machine time.
    using MomentSource = std::function<PanelMoment(pc::Nanoseconds)>;
    FrameStage(int width, int height, bool panel, MomentSource moment);

    const Picture& pass(const Picture& in, pc::Nanoseconds time) override;

  private:
    PictureFrame frame_;
    MomentSource moment_;
};

}  // namespace host
