// The road of the CD drive's audio on the host: into the sound card's CD input (converted
// to the card's rate) and, through the card mixer's CD and master levels, to the speakers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/sound/resampler.h"
#include "pc/sound/analogue.h"
#include "pc/cd/cd_drive.h"

namespace host {

// Where the CD audio is heard: 44,100 Hz stereo frames, already at the mixer's levels.
class SpeakerSink {
  public:
    virtual ~SpeakerSink() = default;
    virtual void play(const float* frames, std::size_t count) = 0;
};

class CdAudioPath : public pc::CdAudioSink, public pc::AnalogueSource {
  public:
    // The card samples the drive this many frames (23 ms) after the drive plays them, so
    // the rate conversion always has the frames it looks ahead to.
    static constexpr std::size_t kCardDelayFrames = 1024;

    // `inputs` gives the card mixer on the way to the speakers; `speakers` may be null.
    CdAudioPath(const pc::AnalogueInputs& inputs, SpeakerSink* speakers);

    // From the drive.
    void cd_audio(const float* frames, std::size_t count) override;
    // The card's CD input.
    void read(float* out, std::size_t frames, std::uint32_t rate) override;

    // Drive frames waiting for the card.
    std::size_t card_backlog() const { return fifo_.size() / 2 - taken_; }
    // Its mean over the card's reads, in ms.
    double mean_card_backlog_ms() const;

  private:
    void pull(float* out, std::size_t frames);
    // Moves on by `frames` for the card; `out` (may be null) receives them.
    void take(float* out, std::size_t frames);
    void drop(std::size_t frames);

    const pc::AnalogueInputs& inputs_;
    SpeakerSink* speakers_;
    std::vector<float> fifo_;  // stereo frames for the card; the first `taken_` are used
    std::size_t taken_ = 0;
    std::vector<float> scaled_;
    Resampler resampler_;
    int quiet_catch_ups_ = 0;  // times the card caught up since the drive last gave audio
    // Silent frames at the end of what the drive gave, and of what the conversion was given
    // (its history starts silent).
    std::size_t silent_tail_ = kCardDelayFrames;
    std::size_t converted_silence_ = std::numeric_limits<std::size_t>::max();
    std::uint64_t quiet_remainder_ = 0;  // drive frames owed times the card's rate
    std::uint64_t backlog_sum_ = 0, reads_ = 0;
};

}  // namespace host
