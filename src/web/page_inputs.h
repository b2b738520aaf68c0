// What the page gives the sound card's line input: a song the browser decoded (or Morvane's
// own tune), or live sound (the microphone). Each is read by the card at its own rate: a song
// through a band-limited converter (web/song_resampler.h), live sound by linear
// interpolation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/machine/clock.h"
#include "pc/sound/analogue.h"
#include "web/song_resampler.h"

namespace web {

// Stereo frames read at a fractional position, `step` input frames per output frame.
// Frames past `available` are silence; `position` moves on by frames * step.
void read_interpolated(const float* stereo, std::size_t available, double& position, double step,
                       float* out, std::size_t frames);

// The same over 16-bit stereo frames (full scale 32768), optionally repeating: a looping
// position stays inside [0, available).
void read_interpolated(const std::int16_t* stereo, std::size_t available, bool loop,
                       double& position, double step, float* out, std::size_t frames);

// A float (-1 .. 1) as a 16-bit sample, rounded and clipped.
std::int16_t to_sample16(float value);

// 16-bit stereo frames taken with calloc: a tab out of memory gets null rather than an abort.
struct FreeSamples {
    void operator()(std::int16_t* samples) const { std::free(samples); }
};
using SampleMemory = std::unique_ptr<std::int16_t[], FreeSamples>;
// Room for `frames` silent stereo frames, or null.
SampleMemory allocate_samples(std::size_t frames);

// A whole song held once, as 16-bit stereo frames at its own rate, played once (or, for
// Morvane's tune, over and over) from the moment it starts. The card reads it on the machine
// clock and the speakers on the audio output's: both move at the song's rate from the start.
// After a stall longer than kLongestDrift (the tab in the background) the card's reading
// moves at once to where the clock says.
class SongInput : public pc::AnalogueSource {
  public:
    explicit SongInput(const pc::Clock& clock) : clock_(clock) {}
    // Room for `frames` stereo frames at `rate` Hz, filled by the page before start()
    // (null when the memory cannot be had).
    std::int16_t* prepare(std::size_t frames, std::uint32_t rate);
    // Morvane's own tune, made here at `rate` Hz.
    void prepare_demo(std::uint32_t rate);
    void start(bool loop);
    void stop() { started_ = false; }
    bool playing() const { return started_; }
    void read(float* out, std::size_t frames, std::uint32_t rate) override;
    // Adds the song's next `frames` stereo frames at `rate` Hz to `out`, for the speakers.
    void mix_for_speakers(float* out, std::size_t frames, std::uint32_t rate);
    // Frames the card has read from songs, counted at the card's rate (for the page's test:
    // the card takes its own rate, whatever the clock's steps).
    double card_frames() const { return card_frames_; }
    std::uint32_t card_rate() const { return card_rate_; }
    // Bytes held for the song.
    std::size_t bytes() const { return frame_count_ * 2 * sizeof(std::int16_t); }

  private:
    const pc::Clock& clock_;
    SampleMemory frames_;
    std::size_t frame_count_ = 0;
    std::uint32_t rate_ = 0;
    bool started_ = false;
    bool loop_ = false;
    pc::Nanoseconds start_time_ = 0;
    double position_ = 0;  // the card's, in song frames
    SongResampler card_resampler_;
    double speaker_position_ = 0;  // the speakers', in song frames
    std::vector<float> speaker_block_;
    double card_frames_ = 0;
    std::uint32_t card_rate_ = 0;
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
