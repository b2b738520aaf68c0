#include "web/page_inputs.h"

#include <algorithm>
#include <cmath>

namespace web {
namespace {

// The card does not take frames exactly at its rate (a late transfer's gap is skipped on
// top of what it read), so the song is read a little faster or slower, up to kMostBend,
// until it is where the speakers are: off by kBendReach, it bends by kMostBend. Further
// off than kLongestDrift (the tab was in the background), it moves there at once.
constexpr double kBendReach = 0.25;    // s
constexpr double kMostBend = 0.15;     // of the rate
constexpr double kLongestDrift = 0.5;  // s
// Live sound the card has not taken is dropped past this, down to kKeptBacklog.
constexpr double kLongestBacklog = 0.100;  // s
constexpr double kKeptBacklog = 0.020;     // s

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

float* SongInput::prepare(std::size_t frames) {
    started_ = false;
    frames_.assign(frames * 2, 0.0f);
    return frames_.data();
}

void SongInput::start(std::uint32_t rate) {
    rate_ = rate;
    started_ = rate > 0;
    start_time_ = clock_.now();
    position_ = 0;
}

void SongInput::read(float* out, std::size_t frames, std::uint32_t rate) {
    if (!started_ || rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    const double heard = static_cast<double>(clock_.now() - start_time_) / pc::kSecond * rate_;
    const double behind = heard - position_;
    if (std::abs(behind) > kLongestDrift * rate_) {
        position_ = heard;
    }
    const double bend = std::clamp(behind / (kBendReach * rate_), -kMostBend, kMostBend);
    read_interpolated(frames_.data(), frames_.size() / 2, position_,
                      static_cast<double>(rate_) / rate * (1.0 + bend), out, frames);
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
    // As with a song: read a little faster while more than kKeptBacklog waits, slower
    // while less does.
    const std::size_t available = fifo_.size() / 2;
    const double waiting = static_cast<double>(available) - position_ - kKeptBacklog * rate_;
    const double bend = std::clamp(waiting / (kBendReach * rate_), -kMostBend, kMostBend);
    read_interpolated(fifo_.data(), available, position_,
                      static_cast<double>(rate_) / rate * (1.0 + bend), out, frames);
    // A card ahead of the sound waits at the end of what came, not beyond it.
    position_ = std::min(position_, static_cast<double>(available));
}

}  // namespace web
