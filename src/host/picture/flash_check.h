// The flash check as a stage: it analyses every presented picture and passes it on as it is.
#pragma once

#include "host/picture/flash_analyser.h"
#include "host/picture/picture_stage.h"

namespace host {

class FlashCheck : public PictureStage {
  public:
    const Picture& pass(const Picture& in, pc::Nanoseconds time) override {
        analyser_.add(in, time);
        return in;
    }
    const Picture& look(const Picture& in, pc::Nanoseconds) override { return in; }
    const FlashAnalyser& analyser() const { return analyser_; }

  private:
    FlashAnalyser analyser_;
};

}  // namespace host
