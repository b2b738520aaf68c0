// The automatic input level (--auto-level): a slow gain that brings an input's loudness to
// a target, as a mixer's automatic level does, so that a quiet recording draws as much as a
// loud one. A limit keeps every sample within full scale: the gain drops at once for a
// peak that would pass it and comes back within a fraction of a second.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/sound/analogue.h"

namespace host {

class AutoLevel {
  public:
    static constexpr float kTargetRms = 0.25f;    // -12 dB of full scale
    static constexpr float kCeiling = 0.95f;      // no sample leaves louder
    static constexpr float kMostGain = 16.0f;     // +24 dB
    static constexpr float kLeastGain = 0.5f;     // -6 dB
    static constexpr float kSilenceRms = 0.003f;  // below (-50 dB): the level holds

    // Scales `frames` interleaved stereo frames at `rate` Hz in place.
    void process(float* stereo, std::size_t frames, std::uint32_t rate);
    float gain() const { return gain_; }

  private:
    void process_block(float* stereo, std::size_t frames, std::uint32_t rate);

    double loudness_ = 0.0;  // mean square of the sound heard, 0 until some was
    double heard_seconds_ = 0.0;
    float level_ = 1.0f;  // the slow gain towards the target
    float limit_ = 1.0f;  // a quick cut (up to 1) that keeps peaks below the ceiling
    float gain_ = 1.0f;   // the two together, as last applied
};

// An input heard through an AutoLevel.
class AutoLevelSource : public pc::AnalogueSource {
  public:
    explicit AutoLevelSource(pc::AnalogueSource& input) : input_(input) {}
    void read(float* out, std::size_t frames, std::uint32_t rate) override;
    void skip(float* scratch, std::size_t frames, std::uint32_t rate) override {
        input_.skip(scratch, frames, rate);
    }

  private:
    pc::AnalogueSource& input_;
    AutoLevel level_;
};

}  // namespace host
