// The speakers: an SDL audio output device playing the CD audio at 44,100 Hz. The frames
// wait in a short lock-free ring; the device's callback takes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "host/disc/cd_audio_path.h"
#include "host/sound/live_input.h"

namespace host {

class SpeakerOutput : public SpeakerSink {
  public:
    // Playback starts when this many frames (17 ms) wait; more than kMaxWaiting (46 ms)
    // waiting are cut back to it, so the sound never lags far behind the picture.
    static constexpr std::size_t kStartFrames = 768;
    static constexpr std::size_t kMaxWaiting = 2048;
    static constexpr int kDeviceFrames = 512;  // 11.6 ms

    SpeakerOutput();
    ~SpeakerOutput() override;
    SpeakerOutput(const SpeakerOutput&) = delete;
    SpeakerOutput& operator=(const SpeakerOutput&) = delete;

    // Opens the default output device; false with a message.
    bool open(std::string& error);
    // Opens the device at the first sound (a warning on standard error when it cannot),
    // so that a run that never plays a CD holds no audio stream open.
    void play(const float* frames, std::size_t count) override;

    // How long frames waited before the device took them: the mean and the largest ring
    // fill seen by the device's callback, and the device buffer behind it, in ms.
    struct Delay {
        double mean_wait_ms = 0;
        double max_wait_ms = 0;
        double device_ms = 0;
        std::uint64_t callbacks = 0;
        std::uint64_t underruns = 0;
    };
    Delay delay() const;

  private:
    static void callback(void* self, std::uint8_t* stream, int length);

    std::uint32_t device_ = 0;
    bool tried_ = false;
    int device_frames_ = kDeviceFrames;
    FrameRing ring_;
    bool started_ = false;  // callback thread only
    std::atomic<std::uint64_t> wait_sum_{0}, wait_max_{0}, callbacks_{0}, underruns_{0};
};

}  // namespace host
