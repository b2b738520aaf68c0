// A song file on the line or microphone input, played to the speakers as the CD is: its
// frames, as the input reads them from the file, converted to the speakers' 44,100 Hz and
// handed to the speakers' song stream (which the device mixes with the CD audio).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/disc/cd_audio_path.h"
#include "host/sound/resampler.h"

namespace host {

// Where a file input hands the frames it reads from its file.
class SongSink {
  public:
    virtual ~SongSink() = default;
    // `count` stereo frames at `rate`, following the previous ones (a jump of the file is
    // a gap in the sound, never a repeat).
    virtual void song(const float* frames, std::size_t count, std::uint32_t rate) = 0;
};

class SongSpeakers : public SongSink {
  public:
    explicit SongSpeakers(SpeakerSink& speakers);

    void song(const float* frames, std::size_t count, std::uint32_t rate) override;

  private:
    void pull(float* out, std::size_t frames);

    SpeakerSink& speakers_;
    std::vector<float> input_;  // song frames at their own rate, [input_begin_, end) unused
    std::size_t input_begin_ = 0;
    Resampler resampler_;
    std::uint32_t rate_ = 0;
    std::uint64_t owed_ = 0;  // input frames times 44,100 not yet converted
    std::vector<float> converted_;
};

}  // namespace host
