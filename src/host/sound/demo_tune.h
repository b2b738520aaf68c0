// Morvane's own tune for the line input (--line=demo): something to draw, and to hear in a
// video, on a machine with no music at hand. Synthesised sample by sample, so it is the same
// on every run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/sound/analogue.h"

namespace host {

struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

// Eight bars at 120 beats a minute in A minor (A minor, F, C, G, twice): a plucked
// arpeggio, a bass, kick, snare and hi-hat, and a melody over the second four bars.
constexpr std::uint32_t kDemoTuneSeconds = 16;

// The tune at `sample` / `rate` seconds from its start (taken modulo its length).
StereoSample demo_tune_sample(std::uint64_t sample, std::uint32_t rate);

// The tune, repeated, at the rate the card asks for. A change of rate carries on at the
// same point of the tune.
class DemoTuneSource : public pc::AnalogueSource {
  public:
    void read(float* out, std::size_t frames, std::uint32_t rate) override;

  private:
    std::uint64_t sample_ = 0;  // counted at `rate_`, modulo the tune's length
    std::uint32_t rate_ = 0;
};

}  // namespace host
