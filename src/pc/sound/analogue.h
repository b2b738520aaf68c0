// The analogue inputs of the virtual PC (CD audio, line, microphone), fed by the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine/types.h"

namespace pc {

// A continuous stereo signal. Each read continues where the previous one ended.
class AnalogueSource {
  public:
    virtual ~AnalogueSource() = default;
    // Fills `frames` interleaved stereo frames (left, right; -1.0 .. 1.0) at `rate` Hz.
    // A source that has nothing (yet) delivers silence; it never blocks.
    virtual void read(float* out, std::size_t frames, std::uint32_t rate) = 0;
    // Moves on by `frames` that nobody hears (a muted input). By default they are read into
    // `scratch` (room for `frames` frames) and dropped, so the signal keeps the card's time;
    // a live source need not even be opened for them.
    virtual void skip(float* scratch, std::size_t frames, std::uint32_t rate) {
        read(scratch, frames, rate);
    }
};

// The card mixer's levels on the way from the CD input to the speakers.
class SpeakerMixer {
  public:
    virtual ~SpeakerMixer() = default;
    // Gains (0.0 .. 1.0) of the CD's left and right channels at the speakers.
    virtual void cd_speaker_gains(float& left, float& right) const = 0;
};

// Receives what a sound card's converter sampled: `frames` interleaved stereo frames
// (-1.0 .. 1.0, after the mixer) at `rate` Hz, the first at machine time `start`.
class SampleTap {
  public:
    virtual ~SampleTap() = default;
    virtual void sampled(Nanoseconds start, const float* stereo, std::size_t frames,
                         std::uint32_t rate) = 0;
};

struct AnalogueInputs {
    AnalogueSource* cd = nullptr;  // null inputs are silent
    AnalogueSource* line = nullptr;
    AnalogueSource* mic = nullptr;
    const SpeakerMixer* speaker_mixer = nullptr;  // null: the CD at full level
    SampleTap* tap = nullptr;                     // null: nobody listens to the card
};

}  // namespace pc
