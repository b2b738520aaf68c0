// A stage on the presented picture's path: it takes the picture as the stage before it
// passes it on and hands on what the outputs (or the next stage) should show.
#pragma once

#include "host/display/scanout.h"
#include "pc/machine/types.h"

namespace host {

class PictureStage {
  public:
    virtual ~PictureStage() = default;

    // The picture to pass on when `in` is presented at machine time `time`: `in` itself
    // when the stage leaves it as it is, else a picture of the stage's own that stays
    // valid until the next call. Called once per presented picture, in time order.
    virtual const Picture& pass(const Picture& in, pc::Nanoseconds time) = 0;

    // What pass() would hand on for `in` at `time`, without taking the picture in: a
    // one-off view (a snapshot, a screenshot) leaves the sequence of presented pictures as
    // it is. What it returns stays valid until the next call of either. A stage that keeps
    // no history may leave it to pass().
    virtual const Picture& look(const Picture& in, pc::Nanoseconds time) { return pass(in, time); }

    // True while the stage would pass on another picture for the same input: it holds
    // something back that it shows later.
    virtual bool catching_up() const { return false; }
};

}  // namespace host
