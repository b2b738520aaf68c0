/*
 * Reads a frame ring for the device callback: take holds output back until the ring reaches a
 * start level, trims fill beyond that level plus headroom, and raises the start level by a step
 * after each underrun, up to a ceiling. fill pads what take could not give with silence; add_to
 * mixes the taken frames into output already there. The wait, callback and underrun counters are
 * plain members, updated by take and copied by stats.
 */
#include "host/sound/speaker_ring.h"

#include <algorithm>

namespace host {

std::size_t SpeakerRing::take(float* out, std::size_t frames) {
    std::size_t waiting = ring_.available();
    const std::size_t start_level = start_level_.load(std::memory_order_relaxed);
    // Starting also waits for a whole request, so a start level below the callback's size never
    // opens with a short read.
    if (!started_ && waiting >= std::max(start_level, frames))
        started_ = true;
    std::size_t got = 0;
    if (started_) {
        // Dropping down to the start level bounds the delay; a fill within the headroom is left
        // alone.
        if (waiting > start_level + kHeadroom) {
            ring_.drop(waiting - start_level);
            waiting = start_level;
        }
        wait_sum_ += waiting;
        wait_max_ = std::max<std::uint64_t>(wait_max_, waiting);
        ++callbacks_;
        got = ring_.read(out, frames);
        // With started_ false, later calls give nothing until the ring refills to the raised
        // level.
        if (got < frames) {
            ++underruns_;
            started_ = false;  // wait for the ring to fill again, to a higher level
            start_level_.store(std::min(start_level + kStartStep, kLargestStart),
                               std::memory_order_relaxed);
        }
    }
    return got;
}

void SpeakerRing::fill(float* out, std::size_t frames) {
    const std::size_t got = take(out, frames);
    std::fill(out + got * 2, out + frames * 2, 0.0f);
}

void SpeakerRing::add_to(float* out, std::size_t frames) {
    // Through a small buffer (the device's thread may have a small stack), a piece at a time.
    constexpr std::size_t kPiece = 512;
    float piece[kPiece * 2];
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(frames - done, kPiece);
        // Each piece is a take of its own, so each counts as a callback in the statistics and may
        // end in an underrun.
        const std::size_t got = take(piece, count);
        for (std::size_t i = 0; i < got * 2; ++i) {
            out[done * 2 + i] += piece[i];
        }
        // After a short piece the rest of out stays as it was; take has already stopped the
        // stream.
        if (got < count) {
            break;
        }
        done += count;
    }
}

SpeakerRing::Stats SpeakerRing::stats() const {
    Stats stats;
    stats.wait_sum = wait_sum_;
    stats.wait_max = wait_max_;
    stats.callbacks = callbacks_;
    stats.underruns = underruns_;
    stats.start_level = start_level_;
    return stats;
}

}  // namespace host
