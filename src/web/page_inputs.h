// What the page gives the sound card's line input: a song the browser decoded, or live sound
// (the microphone). Both hold stereo frames at the page's audio rate and are read by the
// card at its own rate, converted by linear interpolation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/machine/clock.h"
#include "pc/sound/analogue.h"

namespace web {

// Stereo frames read at a fractional position, `step` input frames per output frame.
// Frames past `available` are silence; `position` moves on by frames * step.
void read_interpolated(const float* stereo, std::size_t available, double& position, double step,
                       float* out, std::size_t frames);

// A whole song, played once from the moment it starts. It keeps pace with the machine
// clock, as the speakers do: read slightly faster or slower while the card's reads run
// behind or ahead of the clock, and moved at once after a long stall.
class SongInput : public pc::AnalogueSource {
  public:
    explicit SongInput(const pc::Clock& clock) : clock_(clock) {}
    // Room for `frames` stereo frames, filled by the page before start().
    float* prepare(std::size_t frames);
    void start(std::uint32_t rate);
    void stop() { started_ = false; }
    void read(float* out, std::size_t frames, std::uint32_t rate) override;

  private:
    const pc::Clock& clock_;
    std::vector<float> frames_;
    std::uint32_t rate_ = 0;
    bool started_ = false;
    pc::Nanoseconds start_time_ = 0;
    double position_ = 0;
};

// Live sound in blocks as the browser hears it. What the card has not taken after
// kLongestBacklog is dropped, so the input never falls behind the room.
class LiveInput : public pc::AnalogueSource {
  public:
    // Room for a block of `frames` stereo frames, then push() it.
    float* prepare(std::size_t frames);
    void push(std::size_t frames, std::uint32_t rate);
    void read(float* out, std::size_t frames, std::uint32_t rate) override;
    std::size_t backlog() const { return fifo_.size() / 2 - static_cast<std::size_t>(position_); }

  private:
    std::vector<float> block_;
    std::vector<float> fifo_;
    std::uint32_t rate_ = 0;
    double position_ = 0;  // in frames of fifo_
};

}  // namespace web
