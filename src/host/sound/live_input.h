// Live input between a capture device's thread and the sound card: fragments pushed as the
// device delivers them, read by the card at its own rate a few frames at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/sound/resampler.h"

namespace host {

// Lock-free single-producer/single-consumer ring of stereo float frames.
class FrameRing {
  public:
    explicit FrameRing(std::size_t capacity_frames);
    std::size_t write(const float* frames, std::size_t count);  // producer
    std::size_t read(float* frames, std::size_t count);         // consumer
    std::size_t available() const;                              // consumer
    void drop(std::size_t count);                               // consumer

  private:
    std::vector<float> data_;
    std::size_t capacity_;
    std::atomic<std::size_t> head_{0};  // frames written
    std::atomic<std::size_t> tail_{0};  // frames read
};

// Never blocks: short input is padded with silence. What waits in the ring is the delay
// between the device and the picture, so it is kept near what the device's timing needs:
// the part that stayed unread for half a second of input (a late fragment's padding leaves
// the reader that far behind) is dropped, and so is all but a fragment when more than
// three of its largest fragments wait. At the device's rate the frames pass unchanged; at another
// rate they are converted.
class LiveInput {
  public:
    LiveInput(std::uint32_t device_rate, std::size_t fragment_frames);

    // The device's thread; a full ring drops the newest (the reader drops the oldest before
    // it gets that far behind).
    void push(const float* frames, std::size_t count);

    // The card's thread.
    void read(float* out, std::size_t frames, std::uint32_t rate);
    void drop_all() { ring_.drop(ring_.available()); }
    std::size_t waiting() const { return ring_.available(); }

  private:
    void pull(float* out, std::size_t frames);

    std::uint32_t device_rate_;
    // The largest fragment so far: a device may deliver more at once than it was asked for.
    std::atomic<std::size_t> fragment_frames_;
    FrameRing ring_;
    Resampler resampler_;
    bool converting_ = false;
    // The fewest frames left in the ring after a pull, over the input pulled since the
    // last trim.
    std::size_t fewest_left_;
    std::size_t pulled_since_trim_ = 0;
};

}  // namespace host
