#include "host/sound/auto_level.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// How fast the loudness follows the sound, and the gain its wanted value.
constexpr double kLoudnessSeconds = 3.0;
constexpr double kRiseSeconds = 2.0;
constexpr double kFallSeconds = 0.5;
constexpr double kLimitReleaseSeconds = 0.15;

double follow(double seconds, double time_constant) {
    return 1.0 - std::exp(-seconds / time_constant);
}

}  // namespace

void AutoLevel::process(float* stereo, std::size_t frames, std::uint32_t rate) {
    if (rate == 0) {
        return;
    }
    // Blocks of 10 ms at most, so the level moves as smoothly whatever the caller reads.
    const std::size_t block = std::max<std::size_t>(1, rate / 100);
    for (std::size_t at = 0; at < frames; at += block) {
        process_block(stereo + 2 * at, std::min(block, frames - at), rate);
    }
}

void AutoLevel::process_block(float* stereo, std::size_t frames, std::uint32_t rate) {
    double sum = 0.0;
    float peak = 0.0f;
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        const float sample = std::isfinite(stereo[i]) ? stereo[i] : 0.0f;
        stereo[i] = sample;
        sum += static_cast<double>(sample) * sample;
        peak = std::max(peak, std::fabs(sample));
    }
    const double mean_square = sum / static_cast<double>(2 * frames);
    const double seconds = static_cast<double>(frames) / rate;
    if (mean_square > static_cast<double>(kSilenceRms) * kSilenceRms) {
        // The mean of all the sound heard at first, then a slow follower.
        heard_seconds_ += seconds;
        const double weight = std::max(follow(seconds, kLoudnessSeconds), seconds / heard_seconds_);
        loudness_ += (mean_square - loudness_) * weight;
    }
    float wanted = level_;
    if (loudness_ > 0.0) {
        wanted = std::clamp(static_cast<float>(kTargetRms / std::sqrt(loudness_)), kLeastGain,
                            kMostGain);
    }
    const double rise_or_fall = wanted > level_ ? kRiseSeconds : kFallSeconds;
    level_ += (wanted - level_) * static_cast<float>(follow(seconds, rise_or_fall));
    // The limit lets go quickly after a peak, so that peaks do not hold the level down.
    limit_ += (1.0f - limit_) * static_cast<float>(follow(seconds, kLimitReleaseSeconds));
    if (peak * level_ * limit_ > kCeiling) {
        limit_ = kCeiling / (peak * level_);
    }
    const float before = gain_;
    float after = level_ * limit_;
    // The products round: the loudest sample could land a float step past the ceiling.
    // Rounding keeps the order of products, so a gain whose peak stays within it keeps
    // every sample within it.
    while (peak * after > kCeiling) {
        after = std::nextafter(after, 0.0f);
    }
    gain_ = after;
    if (after < before) {
        // Down at once, so no sample of this block passes the ceiling.
        for (std::size_t i = 0; i < 2 * frames; ++i) {
            stereo[i] *= after;
        }
        return;
    }
    // Up in a ramp over the block; every step is at most `after`, which the peak allows.
    const float step = (after - before) / static_cast<float>(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float gain = std::min(after, before + step * static_cast<float>(frame + 1));
        stereo[2 * frame] *= gain;
        stereo[2 * frame + 1] *= gain;
    }
}

void AutoLevelSource::read(float* out, std::size_t frames, std::uint32_t rate) {
    input_.read(out, frames, rate);
    level_.process(out, frames, rate);
}

}  // namespace host
