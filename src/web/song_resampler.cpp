#include "web/song_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace web {
namespace {

// libsoxr's high quality: 20 bits (120 dB) of rejection from the lower rate's Nyquist
// frequency on, flat to 91.3% of it.
constexpr double kRejectionDb = 120.4;
constexpr double kPassbandEnd = 0.9136;
constexpr double kStopbandBegin = 1.0;
// Kernel values a frame apart are interpolated from a table this fine.
constexpr std::size_t kPhases = 512;
constexpr float kSampleScale = 1.0f / 32768.0f;

// The zeroth-order modified Bessel function of the first kind (its series converges fast
// for the window's arguments).
double bessel_i0(double x) {
    double sum = 1, term = 1;
    const double quarter_square = x * x / 4;
    for (int k = 1; k < 60 && term > sum * 1e-17; ++k) {
        term *= quarter_square / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

}  // namespace

void SongResampler::prepare(double step) {
    if (step == step_) {
        return;
    }
    step_ = step;
    // Relative to the input's Nyquist frequency: a song read faster than its rate (the card
    // slower than the song) is band-limited to the card's.
    const double scale = std::min(1.0, 1.0 / step);
    const double cutoff = scale * (kPassbandEnd + kStopbandBegin) / 2;
    const double transition = scale * (kStopbandBegin - kPassbandEnd) * std::numbers::pi;
    const double beta = 0.1102 * (kRejectionDb - 8.7);
    // Kaiser's estimate of the length for the rejection and the transition band.
    const int half_width =
        static_cast<int>(std::ceil(((kRejectionDb - 8) / (2.285 * transition) + 1) / 2));
    // Padded with silent taps to a multiple of four (the sums below take four at a time).
    taps_ = (2 * half_width + 3) / 4 * 4;
    reach_ = half_width - 1;
    const double denominator = bessel_i0(beta);
    const auto kernel = [&](double t) {
        const double ratio = t / half_width;
        if (std::abs(ratio) >= 1) {
            return 0.0;
        }
        const double x = std::numbers::pi * cutoff * t;
        const double sinc = x == 0 ? 1 : std::sin(x) / x;
        return cutoff * sinc * bessel_i0(beta * std::sqrt(1 - ratio * ratio)) / denominator;
    };
    const auto taps = static_cast<std::size_t>(taps_);
    phases_.assign((kPhases + 1) * taps, 0.0f);
    for (std::size_t phase = 0; phase <= kPhases; ++phase) {
        const double fraction = static_cast<double>(phase) / kPhases;
        for (std::size_t tap = 0; tap < taps; ++tap) {
            // Tap 0 is the input frame half_width - 1 before the one at or before the position.
            const double offset = static_cast<double>(tap) - (half_width - 1) - fraction;
            phases_[phase * taps + tap] = static_cast<float>(kernel(offset));
        }
    }
}

void SongResampler::read(const std::int16_t* stereo, std::size_t available, bool loop,
                         double& position, double step, float* out, std::size_t frames) {
    prepare(step);
    const auto length = static_cast<std::int64_t>(available);
    const auto taps = static_cast<std::size_t>(taps_);
    for (std::size_t i = 0; i < frames; ++i, position += step) {
        if (loop && length > 0 && position >= static_cast<double>(length)) {
            position = std::fmod(position, static_cast<double>(length));
        }
        const double whole = std::floor(position);
        const std::int64_t first = static_cast<std::int64_t>(whole) - reach_;
        const double at = (position - whole) * kPhases;
        const auto phase = std::min(static_cast<std::size_t>(at), std::size_t{kPhases - 1});
        const auto weight = static_cast<float>(at - static_cast<double>(phase));
        const float* below = phases_.data() + phase * taps;
        const float* above = below + taps;
        float left = 0, right = 0;
        if (first >= 0 && first + taps_ <= length) {
            // Four sums apart, so that the additions need not wait for each other.
            const std::int16_t* from = stereo + first * 2;
            float sums[8] = {};
            for (std::size_t tap = 0; tap < taps; tap += 4) {
                for (std::size_t lane = 0; lane < 4; ++lane) {
                    const std::size_t t = tap + lane;
                    const float w = below[t] + (above[t] - below[t]) * weight;
                    sums[lane * 2] += w * static_cast<float>(from[t * 2]);
                    sums[lane * 2 + 1] += w * static_cast<float>(from[t * 2 + 1]);
                }
            }
            left = (sums[0] + sums[2]) + (sums[4] + sums[6]);
            right = (sums[1] + sums[3]) + (sums[5] + sums[7]);
        } else {
            // Near the ends: silence beyond them, or the song again from its start.
            for (std::size_t tap = 0; tap < taps; ++tap) {
                std::int64_t frame = first + static_cast<std::int64_t>(tap);
                if (loop && length > 0) {
                    frame = ((frame % length) + length) % length;
                } else if (frame < 0 || frame >= length) {
                    continue;
                }
                const float w = below[tap] + (above[tap] - below[tap]) * weight;
                left += w * static_cast<float>(stereo[frame * 2]);
                right += w * static_cast<float>(stereo[frame * 2 + 1]);
            }
        }
        out[i * 2] = left * kSampleScale;
        out[i * 2 + 1] = right * kSampleScale;
    }
}

}  // namespace web
