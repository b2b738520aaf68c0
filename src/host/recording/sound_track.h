// The sound of a recording: what the sound card sampled, converted to one output rate and
// laid on machine time, so that sample n of the track belongs to time n / rate. Stretches
// the card did not sample are silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/recording/encoder_module.h"
#include "pc/sound/analogue.h"

struct SwrContext;

namespace host {

class SoundTrack : public pc::SampleTap, public SoundFeed {
  public:
    explicit SoundTrack(std::uint32_t rate);
    ~SoundTrack() override;
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    void sampled(pc::Nanoseconds start, const float* stereo, std::size_t frames,
                 std::uint32_t rate) override;

    std::uint32_t rate() const { return rate_; }
    // Track frames handed out so far: the next take starts at this frame.
    std::uint64_t position() const { return base_; }
    // Moves `frames` stereo frames from the front of the track into `out` (silence where
    // nothing was sampled).
    void take(float* out, std::size_t frames) override;
    // Drains the converter, so that everything sampled so far is in the track.
    void flush() override;
    // Machine time of the first sampled frame, or kNever.
    pc::Nanoseconds first_sample_time() const { return first_time_; }

  private:
    void place(const float* stereo, std::size_t frames);
    void restart(pc::Nanoseconds start, std::uint32_t input_rate);

    std::uint32_t rate_;
    SwrContext* converter_ = nullptr;
    std::uint32_t input_rate_ = 0;
    pc::Nanoseconds anchor_time_ = 0;  // machine time of the run's first input frame
    std::uint64_t anchor_frames_ = 0;  // input frames since then
    std::uint64_t write_at_ = 0;       // track frame of the converter's next output
    std::uint64_t base_ = 0;           // track frame of pending_[0]
    std::vector<float> pending_;       // stereo frames not yet taken
    std::vector<float> converted_;
    pc::Nanoseconds first_time_ = pc::kNever;
};

}  // namespace host
