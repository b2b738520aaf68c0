#include "host/recording/true_peak_limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {
namespace {

constexpr int kTaps = 12;
constexpr int kPhases = 4;
constexpr float kReleaseSeconds = 0.1f;
constexpr float kRate = 48000.0f;

// The three in-between phases of a 4x windowed-sinc interpolator.
struct Interpolator {
    std::array<std::array<float, kTaps>, kPhases> taps{};
    Interpolator() {
        for (int phase = 1; phase < kPhases; ++phase) {
            for (int k = 0; k < kTaps; ++k) {
                const double t = (k - kTaps / 2 + 1) - static_cast<double>(phase) / kPhases;
                const double sinc =
                    t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double window =
                    0.5 + 0.5 * std::cos(std::numbers::pi * t / (kTaps / 2 + 0.5));
                taps[static_cast<std::size_t>(phase)][static_cast<std::size_t>(k)] =
                    static_cast<float>(sinc * window);
            }
        }
    }
};

const Interpolator& interpolator() {
    static const Interpolator instance;
    return instance;
}

}  // namespace

TruePeakLimiter::TruePeakLimiter(float ceiling)
    : ceiling_(ceiling),
      release_(std::exp(-1.0f / (kReleaseSeconds * kRate))),
      delay_(static_cast<std::size_t>(kDelay) * 2, 0.0f),
      smoothing_(static_cast<std::size_t>(kLookAhead), 1.0f) {}

float TruePeakLimiter::peak_of(const float* frame) {
    const Interpolator& filter = interpolator();
    float peak = 0.0f;
    for (std::size_t channel = 0; channel < 2; ++channel) {
        auto& history = history_[channel];
        std::rotate(history.begin(), history.begin() + 1, history.end());
        history.back() = frame[channel];
        peak = std::max(peak, std::fabs(frame[channel]));
        for (int phase = 1; phase < kPhases; ++phase) {
            float sum = 0.0f;
            for (int k = 0; k < kTaps; ++k) {
                sum += filter.taps[static_cast<std::size_t>(phase)][static_cast<std::size_t>(k)] *
                       history[static_cast<std::size_t>(kTaps - 1 - k)];
            }
            peak = std::max(peak, std::fabs(sum));
        }
    }
    return peak;
}

void TruePeakLimiter::process(const float* in, float* out) {
    // The gain this step needs: it covers the samples of the interpolator's reach (this one
    // and the 11 before). Each frame leaves the delay with the average of the released gains
    // of the kLookAhead steps before, and each of those is at most the least gain needed over
    // the kDelay + 1 steps before it: every step whose reach holds that frame.
    const float peak = peak_of(in);
    const float needed = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    while (!minima_.empty() && minima_.back().second >= needed) {
        minima_.pop_back();
    }
    minima_.emplace_back(position_, needed);
    while (minima_.front().first + kDelay + 1 <= position_) {
        minima_.pop_front();
    }
    // Down at once to the window's minimum, back up slowly.
    released_ = std::min(minima_.front().second, 1.0f - (1.0f - released_) * release_);
    const std::size_t smoothing_slot = position_ % kLookAhead;
    smoothing_sum_ += released_ - smoothing_[smoothing_slot];
    smoothing_[smoothing_slot] = released_;
    const float gain = std::min(static_cast<float>(smoothing_sum_ / kLookAhead), 1.0f);
    limited_ = limited_ || gain < 0.9999f;
    float* delayed = &delay_[position_ % kDelay * 2];
    out[0] = delayed[0] * gain;
    out[1] = delayed[1] * gain;
    delayed[0] = in[0];
    delayed[1] = in[1];
    ++position_;
}

}  // namespace host
