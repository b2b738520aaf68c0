// Songs dropped together on the page make an audio CD for the virtual drive, and the drive's
// audio reaches the card's CD input and, at the mixer's CD and master levels, the speakers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/cd/cd_disc.h"
#include "pc/cd/cd_drive.h"
#include "pc/sound/analogue.h"
#include "web/page_inputs.h"

namespace web {

// Tracks of 44,100 Hz 16-bit stereo frames, as a CD holds them, one after another from
// 00:02.00, each starting on a whole sector.
class PageDisc : public pc::AudioDisc {
  public:
    // Room for the next track's `frames` stereo frames (null when the disc is full or the
    // memory cannot be had).
    std::int16_t* add_track(std::size_t frames);
    int track_count() const override { return static_cast<int>(tracks_.size()); }
    std::uint32_t track_start(int track) const override;
    std::uint32_t lead_out() const override;
    void read_audio(std::uint64_t position, float* out, std::size_t frames) override;

  private:
    struct Track {
        std::uint32_t start = 0;  // first sector
        SampleMemory frames;
        std::size_t frame_count = 0;
    };
    std::vector<Track> tracks_;
};

class CdAudio : public pc::CdAudioSink, public pc::AnalogueSource {
  public:
    explicit CdAudio(const pc::AnalogueInputs& inputs) : inputs_(inputs) {}
    // From the drive.
    void cd_audio(const float* frames, std::size_t count) override;
    // The card's CD input.
    void read(float* out, std::size_t frames, std::uint32_t rate) override;
    // Up to `frames` stereo frames for the speakers; the rest of `out` is silence.
    void take_for_speakers(float* out, std::size_t frames);

  private:
    const pc::AnalogueInputs& inputs_;
    std::vector<float> card_;  // stereo frames for the card, from card_position_ on
    double card_position_ = 0;
    std::vector<float> speakers_;
};

}  // namespace web
