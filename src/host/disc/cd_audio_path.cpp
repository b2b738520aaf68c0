#include "host/disc/cd_audio_path.h"

#include <algorithm>

namespace host {

namespace {

// Frames the card may find waiting beyond what it reads and the delay (46 ms of jitter)
// before the oldest are dropped: it was not listening, and hears the present again.
constexpr std::size_t kCardSlackFrames = 2048;
// At most one second waits for a card that does not read at all.
constexpr std::size_t kCardBacklogLimit = pc::kCdSampleRate;

// Silent frames at the end of `count` stereo frames.
std::size_t silent_tail(const float* frames, std::size_t count) {
    std::size_t silent = 0;
    while (silent < count && frames[2 * (count - 1 - silent)] == 0.0f &&
           frames[2 * (count - 1 - silent) + 1] == 0.0f)
        ++silent;
    return silent;
}

}  // namespace

CdAudioPath::CdAudioPath(const pc::AnalogueInputs& inputs, SpeakerSink* speakers)
    : inputs_(inputs),
      speakers_(speakers),
      fifo_(kCardDelayFrames * 2, 0.0f),
      resampler_([this](float* out, std::size_t frames) { pull(out, frames); }) {}

void CdAudioPath::cd_audio(const float* frames, std::size_t count) {
    quiet_catch_ups_ = 0;
    if (taken_ > 0 && taken_ * 2 >= fifo_.size() / 2) {
        fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(taken_ * 2));
        taken_ = 0;
    }
    fifo_.insert(fifo_.end(), frames, frames + count * 2);
    const std::size_t silent = silent_tail(frames, count);
    silent_tail_ = silent == count ? silent_tail_ + count : silent;
    if (card_backlog() > kCardBacklogLimit)
        drop(card_backlog() - kCardDelayFrames);
    if (speakers_ == nullptr)
        return;
    float left = 1.0f, right = 1.0f;
    if (inputs_.speaker_mixer != nullptr)
        inputs_.speaker_mixer->cd_speaker_gains(left, right);
    scaled_.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        scaled_[2 * i] = frames[2 * i] * left;
        scaled_[2 * i + 1] = frames[2 * i + 1] * right;
    }
    speakers_->play(scaled_.data(), count);
}

void CdAudioPath::read(float* out, std::size_t frames, std::uint32_t rate) {
    if (rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    backlog_sum_ += card_backlog();
    ++reads_;
    // A drive that has given nothing since the card twice caught up with it (the delay's
    // silence has run through the conversion since) is heard as silence without converting
    // it; the delay stands ready for its next play.
    if (quiet_catch_ups_ >= 2) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    // The drive frames this read covers (and one more the conversion may look at).
    const std::size_t needed =
        static_cast<std::size_t>(std::uint64_t{frames} * pc::kCdSampleRate / rate) + 1;
    if (card_backlog() > needed + kCardDelayFrames + kCardSlackFrames)
        drop(card_backlog() - needed - kCardDelayFrames);
    if (rate == pc::kCdSampleRate) {
        pull(out, frames);
        return;
    }
    // Only silence waits and the conversion has been given silence for longer than it
    // looks back: what it would make is silence. The drive frames move on all the same.
    if (silent_tail_ >= card_backlog() && converted_silence_ >= resampler_.settle_frames()) {
        std::fill(out, out + frames * 2, 0.0f);
        const std::uint64_t owed = std::uint64_t{frames} * pc::kCdSampleRate + quiet_remainder_;
        quiet_remainder_ = owed % rate;
        take(nullptr, static_cast<std::size_t>(owed / rate));
        return;
    }
    quiet_remainder_ = 0;
    resampler_.read(out, frames, pc::kCdSampleRate, rate);
}

double CdAudioPath::mean_card_backlog_ms() const {
    if (reads_ == 0)
        return 0.0;
    return static_cast<double>(backlog_sum_) / static_cast<double>(reads_) * 1000.0 /
           pc::kCdSampleRate;
}

void CdAudioPath::drop(std::size_t frames) {
    fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>((taken_ + frames) * 2));
    taken_ = 0;
}

// Frames for the card in the order the drive played them. When the card catches up with
// the drive (the drive was held up), it hears silence and the delay starts again.
void CdAudioPath::pull(float* out, std::size_t frames) {
    take(out, frames);
    const std::size_t silent = silent_tail(out, frames);
    // A count that saturates: it starts at the largest value (the history starts silent).
    converted_silence_ =
        silent == frames ? std::max(converted_silence_, converted_silence_ + frames) : silent;
}

void CdAudioPath::take(float* out, std::size_t frames) {
    const std::size_t have = std::min(frames, card_backlog());
    if (out != nullptr) {
        const float* from = fifo_.data() + taken_ * 2;
        std::copy(from, from + have * 2, out);
        std::fill(out + have * 2, out + frames * 2, 0.0f);
    }
    taken_ += have;
    if (have < frames) {
        fifo_.assign(kCardDelayFrames * 2, 0.0f);
        taken_ = 0;
        silent_tail_ = kCardDelayFrames;
        ++quiet_catch_ups_;
    }
}

}  // namespace host
