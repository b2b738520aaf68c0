#include "web/page_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "host/sound/demo_tune.h"

namespace web {
namespace {

// The card's reading of a song further off the clock than this (the tab was in the
// background, the machine stalled) moves there at once.
constexpr double kLongestDrift = 0.25;  // s
// Live sound: read a little faster or slower, up to kMostBend, while more or less than
// kKeptBacklog waits (off by kBendReach, it bends by kMostBend); what the card has not taken
// is dropped past kLongestBacklog, down to kKeptBacklog.
constexpr double kBendReach = 0.25;        // s
constexpr double kMostBend = 0.15;         // of the rate
constexpr double kLongestBacklog = 0.100;  // s
constexpr double kKeptBacklog = 0.020;     // s
constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

void read_interpolated(const float* stereo, std::size_t available, double& position, double step,
                       float* out, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i, position += step) {
        const double whole = std::floor(position);
        const auto first = static_cast<std::size_t>(std::max(whole, 0.0));
        const auto weight = static_cast<float>(position - whole);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const float a = first < available ? stereo[first * 2 + channel] : 0.0f;
            const float b = first + 1 < available ? stereo[(first + 1) * 2 + channel] : a;
            out[i * 2 + channel] = position < 0 ? 0.0f : a + (b - a) * weight;
        }
    }
}

void read_interpolated(const std::int16_t* stereo, std::size_t available, bool loop,
                       double& position, double step, float* out, std::size_t frames) {
    const auto length = static_cast<double>(available);
    for (std::size_t i = 0; i < frames; ++i) {
        if (loop && available > 0 && position >= length) {
            position = std::fmod(position, length);
        }
        const double whole = std::floor(position);
        const auto first = static_cast<std::size_t>(std::max(whole, 0.0));
        const auto weight = static_cast<float>(position - whole);
        std::size_t second = first + 1;
        if (loop && second == available) {
            second = 0;
        }
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const float a = first < available ? stereo[first * 2 + channel] * kSampleScale : 0.0f;
            const float b = second < available ? stereo[second * 2 + channel] * kSampleScale : a;
            out[i * 2 + channel] = position < 0 ? 0.0f : a + (b - a) * weight;
        }
        position += step;
    }
}

std::int16_t to_sample16(float value) {
    const float scaled = std::nearbyint(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
    return static_cast<std::int16_t>(scaled);
}

SampleMemory allocate_samples(std::size_t frames) {
    if (frames == 0 || frames > SIZE_MAX / 4) {
        return nullptr;
    }
    return SampleMemory(static_cast<std::int16_t*>(std::calloc(frames * 2, sizeof(std::int16_t))));
}

std::int16_t* SongInput::prepare(std::size_t frames, std::uint32_t rate) {
    started_ = false;
    rate_ = rate;
    // The last song's memory goes first, so that two songs are never held at once. Taken
    // with malloc, whose failure (a tab out of memory) is an answer rather than an abort.
    frames_.reset();
    frame_count_ = 0;
    frames_ = allocate_samples(frames);
    if (frames_) {
        frame_count_ = frames;
    }
    return frames_.get();
}

void SongInput::prepare_demo(std::uint32_t rate) {
    const std::size_t frames = std::size_t{host::kDemoTuneSeconds} * rate;
    std::int16_t* out = prepare(frames, rate);
    if (out == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const host::StereoSample sample = host::demo_tune_sample(i, rate);
        out[i * 2] = to_sample16(sample.left);
        out[i * 2 + 1] = to_sample16(sample.right);
    }
}

void SongInput::start(bool loop) {
    loop_ = loop;
    started_ = rate_ > 0 && frame_count_ > 0;
    start_time_ = clock_.now();
    position_ = 0;
    speaker_position_ = 0;
}

void SongInput::read(float* out, std::size_t frames, std::uint32_t rate) {
    if (!started_ || rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    card_frames_ += static_cast<double>(frames);
    card_rate_ = rate;
    const std::size_t available = frame_count_;
    double heard = static_cast<double>(clock_.now() - start_time_) / pc::kSecond * rate_;
    if (loop_) {
        heard = std::fmod(heard, static_cast<double>(available));
    }
    if (std::abs(heard - position_) > kLongestDrift * rate_ &&
        (!loop_ || std::abs(heard - position_) < static_cast<double>(available) / 2)) {
        position_ = heard;
    }
    card_resampler_.read(frames_.get(), available, loop_, position_,
                         static_cast<double>(rate_) / rate, out, frames);
}

void SongInput::mix_for_speakers(float* out, std::size_t frames, std::uint32_t rate) {
    if (!started_ || rate == 0) {
        return;
    }
    speaker_block_.resize(frames * 2);
    read_interpolated(frames_.get(), frame_count_, loop_, speaker_position_,
                      static_cast<double>(rate_) / rate, speaker_block_.data(), frames);
    for (std::size_t i = 0; i < frames * 2; ++i) {
        out[i] += speaker_block_[i];
    }
}

float* LiveInput::prepare(std::size_t frames) {
    block_.assign(frames * 2, 0.0f);
    return block_.data();
}

void LiveInput::push(std::size_t frames, std::uint32_t rate) {
    frames = std::min(frames, block_.size() / 2);
    if (rate != rate_) {
        fifo_.clear();
        position_ = 0;
        rate_ = rate;
    }
    // Frames already read go before the new block comes in.
    const auto used = static_cast<std::size_t>(position_);
    fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(used * 2));
    position_ -= static_cast<double>(used);
    fifo_.insert(fifo_.end(), block_.begin(),
                 block_.begin() + static_cast<std::ptrdiff_t>(frames * 2));
    if (backlog() > kLongestBacklog * rate_) {
        position_ = static_cast<double>(fifo_.size() / 2) - kKeptBacklog * rate_;
    }
}

void LiveInput::read(float* out, std::size_t frames, std::uint32_t rate) {
    if (rate_ == 0 || rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    const std::size_t available = fifo_.size() / 2;
    const double waiting = static_cast<double>(available) - position_ - kKeptBacklog * rate_;
    const double bend = std::clamp(waiting / (kBendReach * rate_), -kMostBend, kMostBend);
    read_interpolated(fifo_.data(), available, position_,
                      static_cast<double>(rate_) / rate * (1.0 + bend), out, frames);
    // A card ahead of the sound waits at the end of what came, not beyond it.
    position_ = std::min(position_, static_cast<double>(available));
}

}  // namespace web
