#include "host/sound/speaker_ring.h"

#include <algorithm>

namespace host {

void SpeakerRing::fill(float* out, std::size_t frames) {
    std::size_t waiting = ring_.available();
    const std::size_t start_level = start_level_.load(std::memory_order_relaxed);
    if (!started_ && waiting >= std::max(start_level, frames))
        started_ = true;
    std::size_t got = 0;
    if (started_) {
        if (waiting > start_level + kHeadroom) {
            ring_.drop(waiting - start_level);
            waiting = start_level;
        }
        wait_sum_ += waiting;
        wait_max_ = std::max<std::uint64_t>(wait_max_, waiting);
        ++callbacks_;
        got = ring_.read(out, frames);
        if (got < frames) {
            ++underruns_;
            started_ = false;  // wait for the ring to fill again, to a higher level
            start_level_.store(std::min(start_level + kStartStep, kLargestStart),
                               std::memory_order_relaxed);
        }
    }
    std::fill(out + got * 2, out + frames * 2, 0.0f);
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
