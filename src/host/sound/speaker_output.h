// The speakers: an SDL audio output device playing the CD audio at 44,100 Hz. The frames
// wait in a short lock-free ring (speaker_ring.h); the device's callback takes them.
#pragma once

#include <cstdint>
#include <string>

#include "host/disc/cd_audio_path.h"
#include "host/sound/speaker_ring.h"

namespace host {

class SpeakerOutput : public SpeakerSink {
  public:
    // The device buffer: 23 ms, so the sound server holds enough to ride out an audio
    // thread kept waiting on a busy machine (with 11.6 ms it ran dry several times a
    // second at load 15).
    static constexpr int kDeviceFrames = 1024;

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
        double start_ms = 0;  // the ring's start level at the end
        std::uint64_t callbacks = 0;
        std::uint64_t underruns = 0;
    };
    Delay delay() const;

  private:
    static void callback(void* self, std::uint8_t* stream, int length);

    std::uint32_t device_ = 0;
    bool tried_ = false;
    int device_frames_ = kDeviceFrames;
    SpeakerRing ring_;
};

}  // namespace host
