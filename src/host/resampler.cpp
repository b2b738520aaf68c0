/*
 * Converts stereo float frames from one rate to another by convolving the pulled input with a
 * tabulated windowed-sinc kernel. read() drives the work. It rebuilds the table through prepare()
 * when the rates change and pulls input on demand through ensure_input() into a sliding history
 * buffer. It weighs taps with kernel() and advances a position kept as a whole frame plus a
 * numerator over the output rate. History, position and rates persist between read() calls, so
 * consecutive calls continue one stream; reset() starts it over.
 */
#include "host/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {
namespace {

// Kernel values are stored at 1/256-frame steps and linearly interpolated between them.
constexpr int kTableSteps = 256;
constexpr int kZeroCrossings = 16;  // of the sinc, on each side, at the cut-off

}  // namespace

// The rates and table are kept, so the next read() only re-primes with silence and does not
// rebuild the kernel.
void Resampler::reset() {
    history_.clear();
    base_ = 0;
    position_ = 0;
    fraction_ = 0;
    primed_ = false;
}

void Resampler::prepare(std::uint32_t input_rate, std::uint32_t output_rate) {
    if (input_rate == input_rate_ && output_rate == output_rate_) {
        return;
    }
    const bool had_rates = input_rate_ != 0 && output_rate_ != 0;
    // For example half a frame, 22050 over 44100, becomes 22050 * 48000 / 44100 = 24000 over
    // 48000; the integer division truncates.
    if (had_rates) {
        // Keep the position in time; the fraction is re-expressed over the new rate.
        fraction_ = fraction_ * output_rate / output_rate_;
    }
    input_rate_ = input_rate;
    output_rate_ = output_rate;
    // Below 1 when downsampling, so the pass band stays under the output's Nyquist frequency.
    // 48000 to 44100 gives 0.91875 * 0.95, about 0.873.
    cutoff_ = std::min(1.0, static_cast<double>(output_rate) / input_rate) * 0.95;
    // Kernel reach grows as the cut-off falls: 16 / 0.95 rounds up to 17 frames a side, and 16 /
    // 0.873 rounds up to 19.
    half_width_ = static_cast<int>(std::ceil(kZeroCrossings / cutoff_));
    table_.assign(static_cast<std::size_t>(half_width_) * kTableSteps + 2, 0.0f);
    for (std::size_t i = 0; i < table_.size(); ++i) {
        const double x = static_cast<double>(i) / kTableSteps;
        if (x >= half_width_) {
            continue;
        }
        const double arg = std::numbers::pi * cutoff_ * x;
        const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
        const double t = x / half_width_;  // 0..1 from the centre
        // Blackman window over the half-width. At t = 1 it sums to 0.42 - 0.5 + 0.08 = 0, so the
        // kernel reaches zero at its edge.
        const double window =
            0.42 + 0.5 * std::cos(std::numbers::pi * t) + 0.08 * std::cos(2 * std::numbers::pi * t);
        table_[i] = static_cast<float>(cutoff_ * sinc * window);
    }
    weights_.assign(static_cast<std::size_t>(2 * half_width_), 0.0f);
}

float Resampler::kernel(double x) const {
    // Only x >= 0 is tabulated and the kernel is symmetric, so the sign is dropped; x = -0.5 maps
    // to index 128 with f = 0.
    x = std::fabs(x) * kTableSteps;
    const auto i = static_cast<std::size_t>(x);
    if (i + 1 >= table_.size()) {
        return 0.0f;
    }
    const float f = static_cast<float>(x - static_cast<double>(i));
    return table_[i] + (table_[i + 1] - table_[i]) * f;
}

void Resampler::ensure_input(std::size_t needed) {
    const std::size_t have = history_.size() / 2;
    if (have >= needed) {
        return;
    }
    const std::size_t more = needed - have;
    history_.resize(needed * 2);
    pull_(history_.data() + have * 2, more);
}

void Resampler::read(float* out, std::size_t frames, std::uint32_t input_rate,
                     std::uint32_t output_rate) {
    if (input_rate == 0 || output_rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    prepare(input_rate, output_rate);
    if (!primed_) {
        // Start with half a kernel of silence so the first output frame is centred on
        // the first input frame.
        history_.assign(static_cast<std::size_t>(half_width_) * 2, 0.0f);
        base_ = 0;
        position_ = static_cast<std::uint64_t>(half_width_);
        fraction_ = 0;
        primed_ = true;
    }
    for (std::size_t n = 0; n < frames; ++n) {
        const double offset = static_cast<double>(fraction_) / output_rate_;
        // Taps run from first to position_ + half_width_, which is 2 * half_width_ frames around
        // the output point.
        const std::uint64_t first = position_ + 1 - static_cast<std::uint64_t>(half_width_);
        ensure_input(static_cast<std::size_t>(position_ + half_width_ + 1 - base_));
        float sum = 0.0f;
        for (int k = 0; k < 2 * half_width_; ++k) {
            // Tap k is input frame first + k, at distance (first + k) - (position + offset).
            const double distance = static_cast<double>(k + 1 - half_width_) - offset;
            weights_[static_cast<std::size_t>(k)] = kernel(distance);
            sum += weights_[static_cast<std::size_t>(k)];
        }
        // Dividing by the weight sum keeps DC gain at one whatever the offset; a zero sum gives
        // silence.
        const float norm = sum != 0.0f ? 1.0f / sum : 0.0f;
        float left = 0.0f, right = 0.0f;
        const float* input = history_.data() + (first - base_) * 2;
        for (int k = 0; k < 2 * half_width_; ++k) {
            const float w = weights_[static_cast<std::size_t>(k)];
            left += w * input[2 * k];
            right += w * input[2 * k + 1];
        }
        out[2 * n] = left * norm;
        out[2 * n + 1] = right * norm;
        // Exact rational stepping: for 44100 in and 48000 out, fraction goes 0, 44100, then 88200,
        // which moves position_ on by one and leaves 40200, so no rounding error builds up.
        fraction_ += input_rate_;
        position_ += fraction_ / output_rate_;
        fraction_ %= output_rate_;
        // Drop input no longer reachable by the kernel.
        const std::uint64_t keep_from = position_ + 1 - static_cast<std::uint64_t>(half_width_);
        // Erasing only when more than 4096 frames are stale keeps the front erase from running on
        // every output frame; history_[0] stays frame base_ afterwards.
        if (keep_from > base_ + 4096) {
            const std::size_t drop = static_cast<std::size_t>(keep_from - base_);
            history_.erase(history_.begin(),
                           history_.begin() + static_cast<std::ptrdiff_t>(drop * 2));
            base_ = keep_from;
        }
    }
}

}  // namespace host
