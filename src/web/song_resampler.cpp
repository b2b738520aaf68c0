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
constexpr int kPhases = 512;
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
    cutoff_ = scale * (kPassbandEnd + kStopbandBegin) / 2;
    const double transition = scale * (kStopbandBegin - kPassbandEnd) * std::numbers::pi;
    const double beta = 0.1102 * (kRejectionDb - 8.7);
    // Kaiser's estimate of the length for the rejection and the transition band.
    const double length = (kRejectionDb - 8) / (2.285 * transition) + 1;
    half_width_ = static_cast<int>(std::ceil(length / 2));
    const double denominator = bessel_i0(beta);
    table_.assign(static_cast<std::size_t>(half_width_) * kPhases + 2, 0.0f);
    for (std::size_t i = 0; i + 1 < table_.size(); ++i) {
        const double t = static_cast<double>(i) / kPhases;
        const double ratio = t / half_width_;
        if (ratio >= 1) {
            break;
        }
        const double x = std::numbers::pi * cutoff_ * t;
        const double sinc = t == 0 ? 1 : std::sin(x) / x;
        const double window = bessel_i0(beta * std::sqrt(1 - ratio * ratio)) / denominator;
        table_[i] = static_cast<float>(cutoff_ * sinc * window);
    }
}

float SongResampler::kernel(double offset) const {
    const double at = std::abs(offset) * kPhases;
    const auto index = static_cast<std::size_t>(at);
    if (index + 1 >= table_.size()) {
        return 0.0f;
    }
    const auto weight = static_cast<float>(at - static_cast<double>(index));
    return table_[index] + (table_[index + 1] - table_[index]) * weight;
}

void SongResampler::read(const std::int16_t* stereo, std::size_t available, bool loop,
                         double& position, double step, float* out, std::size_t frames) {
    prepare(step);
    const auto length = static_cast<std::int64_t>(available);
    for (std::size_t i = 0; i < frames; ++i, position += step) {
        if (loop && length > 0 && position >= static_cast<double>(length)) {
            position = std::fmod(position, static_cast<double>(length));
        }
        const double whole = std::floor(position);
        const auto centre = static_cast<std::int64_t>(whole);
        const double fraction = position - whole;
        double left = 0, right = 0;
        for (std::int64_t k = centre - half_width_ + 1; k <= centre + half_width_; ++k) {
            std::int64_t frame = k;
            if (loop && length > 0) {
                frame = ((frame % length) + length) % length;
            } else if (frame < 0 || frame >= length) {
                continue;
            }
            const double weight = kernel(static_cast<double>(k - centre) - fraction);
            left += weight * stereo[frame * 2];
            right += weight * stereo[frame * 2 + 1];
        }
        out[i * 2] = static_cast<float>(left) * kSampleScale;
        out[i * 2 + 1] = static_cast<float>(right) * kSampleScale;
    }
}

}  // namespace web
