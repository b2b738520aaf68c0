/*
 * Carries captured frames to the card's reads. FrameRing is a ring for one writer and one reader
 * whose head and tail only grow; their difference is the count stored, and acquire/release
 * ordering lets push and read run on different threads without a lock. LiveInput keeps about a
 * second of room, drops backlog so the delay stays short, and converts through FileResampler only
 * when the card's rate differs from the device's.
 */
#include "host/sound/live_input.h"

#include <algorithm>
#include <limits>

namespace host {

// ----- FrameRing -----

FrameRing::FrameRing(std::size_t capacity_frames)
    : data_(capacity_frames * 2), capacity_(capacity_frames) {}

std::size_t FrameRing::write(const float* frames, std::size_t count) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    // Unsigned subtraction stays right after the counters wrap. Frames that do not fit are
    // dropped: capacity 100 with 90 stored and 20 offered writes 10.
    count = std::min(count, capacity_ - (head - tail));
    // In at most two pieces: up to the end of the storage, then from its start.
    const std::size_t at = head % capacity_;
    // With capacity 100, at 95 and count 10, five frames go to slots 95..99 and five to 0..4.
    const std::size_t first = std::min(count, capacity_ - at);
    std::copy(frames, frames + first * 2, data_.begin() + static_cast<std::ptrdiff_t>(at * 2));
    std::copy(frames + first * 2, frames + count * 2, data_.begin());
    // The release publishes the copied samples before the reader's acquire load can see the new
    // head.
    head_.store(head + count, std::memory_order_release);
    return count;
}

std::size_t FrameRing::available() const {
    return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
}

std::size_t FrameRing::read(float* frames, std::size_t count) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    count = std::min(count, available());
    const std::size_t at = tail % capacity_;
    const std::size_t first = std::min(count, capacity_ - at);
    const float* data = data_.data();
    std::copy(data + at * 2, data + (at + first) * 2, frames);
    std::copy(data, data + (count - first) * 2, frames + first * 2);
    // The writer's acquire load of tail sees these slots free only after they were copied out.
    tail_.store(tail + count, std::memory_order_release);
    return count;
}

void FrameRing::drop(std::size_t count) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    tail_.store(tail + std::min(count, available()), std::memory_order_release);
}

// ----- LiveInput -----

LiveInput::LiveInput(std::uint32_t device_rate, std::size_t fragment_frames)
    : device_rate_(device_rate),
      fragment_frames_(std::max<std::size_t>(fragment_frames, 1)),
      ring_(std::max<std::size_t>(device_rate, 4 * fragment_frames_)),  // a second
      resampler_([this](float* out, std::size_t frames) { pull(out, frames); }),
      fewest_left_(std::numeric_limits<std::size_t>::max()) {}

// The largest callback seen becomes the fragment that read uses to bound the backlog.
void LiveInput::push(const float* frames, std::size_t count) {
    if (count > fragment_frames_.load(std::memory_order_relaxed))
        fragment_frames_.store(count, std::memory_order_relaxed);
    ring_.write(frames, count);
}

void LiveInput::pull(float* out, std::size_t frames) {
    const std::size_t got = ring_.read(out, frames);
    std::fill(out + got * 2, out + frames * 2, 0.0f);
    // The smallest backlog over half a second of pulls is delay that never shrank, so it can be
    // cut.
    fewest_left_ = std::min(fewest_left_, ring_.available());
    pulled_since_trim_ += frames;
    if (pulled_since_trim_ >= device_rate_ / 2) {
        // Kept: a margin of 2 ms for the reader's own steps.
        const std::size_t margin = device_rate_ / 500;
        // At 48000 Hz the margin is 96 frames; a fewest left of 400 drops 304.
        if (fewest_left_ > margin)
            ring_.drop(fewest_left_ - margin);
        fewest_left_ = std::numeric_limits<std::size_t>::max();
        pulled_since_trim_ = 0;
    }
}

void LiveInput::read(float* out, std::size_t frames, std::uint32_t rate) {
    const std::size_t fragment = fragment_frames_.load(std::memory_order_relaxed);
    const std::size_t waiting = ring_.available();
    // More than three fragments waiting means the reader fell behind: with a fragment of 512 and
    // 2000 waiting, 1488 are dropped, leaving one fragment.
    if (waiting > 3 * fragment)
        ring_.drop(waiting - fragment);
    if (rate == device_rate_) {
        // Cleared so that a later change of rate restarts the converter instead of resuming stale
        // history.
        converting_ = false;
        pull(out, frames);
        return;
    }
    if (!converting_) {
        // The conversion starts afresh at the next frame, with no history from before.
        resampler_.reset();
        converting_ = true;
    }
    resampler_.read(out, frames, device_rate_, rate);
}

}  // namespace host
