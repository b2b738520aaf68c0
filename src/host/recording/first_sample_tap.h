// Notes when a sound card first sampled, and passes what it sampled on (to the video's sound
// track, when there is one). A song from a file starts playing at that moment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/sound/analogue.h"

namespace host {

class FirstSampleTap : public pc::SampleTap {
  public:
    // Where the samples go on to (null: nowhere).
    void set_next(pc::SampleTap* next) { next_ = next; }
    // Forgets the first sample and notes the first one from `time` on.
    void count_from(pc::Nanoseconds time) {
        from_ = time;
        first_time_ = pc::kNever;
    }
    void sampled(pc::Nanoseconds start, const float* stereo, std::size_t frames,
                 std::uint32_t rate) override {
        if (first_time_ == pc::kNever && frames > 0 && start >= from_) {
            first_time_ = start;
        }
        if (next_ != nullptr) {
            next_->sampled(start, stereo, frames, rate);
        }
    }
    // Machine time of the first sampled frame, or kNever.
    pc::Nanoseconds first_sample_time() const { return first_time_; }

  private:
    pc::SampleTap* next_ = nullptr;
    pc::Nanoseconds first_time_ = pc::kNever;
    pc::Nanoseconds from_ = 0;
};

}  // namespace host
