// An input held silent until released, then heard as its source: a song from a file starts
// with the first picture of a render (the file starts at its first read).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "pc/sound/analogue.h"

namespace host {

class HeldSource : public pc::AnalogueSource {
  public:
    explicit HeldSource(std::unique_ptr<pc::AnalogueSource> source) : source_(std::move(source)) {}

    void release() { held_ = false; }

    void read(float* out, std::size_t frames, std::uint32_t rate) override {
        if (held_) {
            std::fill(out, out + frames * 2, 0.0f);
        } else {
            source_->read(out, frames, rate);
        }
    }
    void skip(float* scratch, std::size_t frames, std::uint32_t rate) override {
        if (held_) {
            return;
        }
        source_->skip(scratch, frames, rate);
    }

  private:
    std::unique_ptr<pc::AnalogueSource> source_;
    bool held_ = true;
};

}  // namespace host
