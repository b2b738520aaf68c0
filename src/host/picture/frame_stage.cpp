/*
 * Adapts PictureFrame to a path stage, framing each picture with the panel moment for its time, or
 * a default moment when no source was given.
 */
#include "host/picture/frame_stage.h"

#include <utility>

namespace host {

FrameStage::FrameStage(int width, int height, bool panel, MomentSource moment)
    : frame_(width, height, panel), moment_(std::move(moment)) {}

const Picture& FrameStage::pass(const Picture& in, pc::Nanoseconds time) {
    return frame_.apply(in, moment_ ? moment_(time) : PanelMoment{});
}

}  // namespace host
