/*
 * Splits the card's input into 320-frame blocks and judges it in stretches of about ten seconds:
 * heard gathers each block's per-side low and high, its sum of squares and the stretch's peak, and
 * hands each full block to end_block. end_block counts the block as arriving when its RMS passes
 * kArrivingRms, and as quiet when Morvane's silence rule would also reject it. Once a stretch is
 * judged quiet, suggested_ stays set and heard returns false for the rest of the run.
 */
#include "host/sound/quiet_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/settings.h"

namespace host {

bool QuietWatch::heard(const float* stereo, std::size_t frames, std::uint32_t rate,
                       int silence_level) {
    if (suggested_ || rate == 0) {
        return false;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        for (int side = 0; side < 2; ++side) {
            const float v = stereo[2 * f + static_cast<std::size_t>(side)];
            // The block's first frame seeds both sides' low and high, so min and max start from
            // real samples rather than from the previous block's.
            if (block_filled_ == 0 && side == 0) {
                block_low_[0] = block_high_[0] = stereo[2 * f];
                block_low_[1] = block_high_[1] = stereo[2 * f + 1];
            }
            block_low_[side] = std::min(block_low_[side], v);
            block_high_[side] = std::max(block_high_[side], v);
            block_square_ += static_cast<double>(v) * v;
            stretch_peak_ = std::max(stretch_peak_, std::fabs(v));
        }
        if (++block_filled_ == kBlockFrames) {
            end_block(silence_level);
        }
    }
    // Time is counted per call, so a stretch ends only at a call boundary and can run past ten
    // seconds by one call; a partly filled block carries into the next stretch.
    stretch_seconds_ += static_cast<double>(frames) / rate;
    if (stretch_seconds_ < kJudgedSeconds) {
        return false;
    }
    // Sound arrived in most blocks, and Morvane took most of those for silence.
    const bool quiet = blocks_ > 0 && arriving_ * 2 > blocks_ && quiet_arriving_ * 2 > arriving_;
    // The peak is kept for peak_db before the reset; the counters restart after every judged
    // stretch, quiet or not.
    quiet_peak_ = stretch_peak_;
    stretch_seconds_ = 0;
    stretch_peak_ = 0;
    blocks_ = arriving_ = quiet_arriving_ = 0;
    suggested_ = quiet;
    return quiet;
}

void QuietWatch::end_block(int silence_level) {
    ++blocks_;
    // Both channels' samples: 640 values per block.
    const double rms = std::sqrt(block_square_ / (2.0 * kBlockFrames));
    if (rms > kArrivingRms) {
        ++arriving_;
        // Morvane's rule on its 8-bit samples: 128 steps to full scale.
        const float widest =
            std::max(block_high_[0] - block_low_[0], block_high_[1] - block_low_[1]);
        // Example: with silence_level 2, a widest peak-to-peak of 0.015 gives 1.92 steps and
        // counts as silence; 0.02 gives 2.56 and does not.
        if (widest * 128.0f <= static_cast<float>(silence_level)) {
            ++quiet_arriving_;
        }
    }
    block_filled_ = 0;
    block_square_ = 0;
}

double QuietWatch::peak_db() const {
    // A zero peak reads as -120 dB, where log10 would give minus infinity.
    return quiet_peak_ > 0 ? 20.0 * std::log10(quiet_peak_) : -120.0;
}

void QuietWatchTap::sampled(pc::Nanoseconds start, const float* stereo, std::size_t frames,
                            std::uint32_t rate) {
    if (watch_.heard(stereo, frames, rate, settings.silence_level)) {
        std::fprintf(stderr,
                     "morvane: the music is quiet (peaks at %.0f dB) and mostly draws as "
                     "silence: --auto-level brings it to a steady level\n",
                     watch_.peak_db());
    }
    // The next tap always gets the frames, whether or not the watch spoke.
    if (next_ != nullptr) {
        next_->sampled(start, stereo, frames, rate);
    }
}

}  // namespace host
