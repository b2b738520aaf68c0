// The frames on their way to the speakers: written by Morvane's thread as the CD drive
// plays, taken by the audio device's thread a device buffer at a time. Playback starts once
// a start level waits; when the ring runs dry (Morvane's thread was kept from running, as
// on a busy machine) the device hears silence until the level waits again, and the level
// rises a step, so a machine that stalls once is likely to stall again without a click.
// Well above the level, the backlog is cut back to it, so the sound never lags far behind
// the picture.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/sound/live_input.h"

namespace host {

class SpeakerRing {
  public:
    // The level at first is a device buffer (1024 frames, 23 ms) and 512 frames of margin
    // for Morvane's thread to be late by; each dry run adds 512, up to 93 ms in all.
    static constexpr std::size_t kFirstStart = 1536;
    static constexpr std::size_t kStartStep = 512;
    static constexpr std::size_t kLargestStart = 4096;
    static constexpr std::size_t kHeadroom = 1536;  // waiting above the level: 35 ms
    static constexpr std::size_t kCapacity = 8192;

    SpeakerRing() : ring_(kCapacity) {}

    void write(const float* frames, std::size_t count) { ring_.write(frames, count); }
    // The device's thread: fills `frames` stereo frames of `out`, silence where none wait.
    void fill(float* out, std::size_t frames);
    // The device's thread: adds what waits to `frames` stereo frames of `out` (a second
    // stream mixed with the first).
    void add_to(float* out, std::size_t frames);

    // How long frames waited (ring fill seen by the device, in frames) and how it went.
    struct Stats {
        std::uint64_t wait_sum = 0, wait_max = 0, callbacks = 0, underruns = 0;
        std::size_t start_level = kFirstStart;
    };
    Stats stats() const;

  private:
    // Reads up to `frames` into `out` as the start level allows; the number read.
    std::size_t take(float* out, std::size_t frames);

    FrameRing ring_;
    bool started_ = false;  // device thread only
    std::atomic<std::size_t> start_level_{kFirstStart};
    std::atomic<std::uint64_t> wait_sum_{0}, wait_max_{0}, callbacks_{0}, underruns_{0};
};

}  // namespace host
