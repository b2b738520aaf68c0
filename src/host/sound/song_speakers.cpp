#include "host/sound/song_speakers.h"

#include <algorithm>

#include "pc/cd/cd_disc.h"

namespace host {

SongSpeakers::SongSpeakers(SpeakerSink& speakers)
    : speakers_(speakers),
      resampler_([this](float* out, std::size_t frames) { pull(out, frames); }) {}

void SongSpeakers::pull(float* out, std::size_t frames) {
    const std::size_t n = std::min(frames, input_.size() / 2 - input_begin_);
    const float* from = input_.data() + input_begin_ * 2;
    std::copy(from, from + n * 2, out);
    std::fill(out + n * 2, out + frames * 2, 0.0f);
    input_begin_ += n;
}

void SongSpeakers::song(const float* frames, std::size_t count, std::uint32_t rate) {
    if (rate == 0 || count == 0) {
        return;
    }
    // At the speakers' own rate the frames pass as they are.
    if (rate == pc::kCdSampleRate) {
        speakers_.play(frames, count);
        return;
    }
    if (rate != rate_) {
        rate_ = rate;
        owed_ = 0;
    }
    if (input_begin_ * 2 == input_.size()) {
        input_.clear();
        input_begin_ = 0;
    }
    input_.insert(input_.end(), frames, frames + count * 2);
    // As many output frames as the input's time holds; the fraction is carried on.
    owed_ += std::uint64_t{count} * pc::kCdSampleRate;
    const auto converted = static_cast<std::size_t>(owed_ / rate);
    owed_ %= rate;
    converted_.resize(converted * 2);
    resampler_.read(converted_.data(), converted, rate, pc::kCdSampleRate);
    speakers_.play(converted_.data(), converted);
}

}  // namespace host
