// The speakers: an SDL audio output device playing the CD audio at 44,100 Hz, and song files
// on the inputs mixed with it. Each stream's frames wait in a short lock-free ring of its
// own (speaker_ring.h); the device's callback takes them and adds them up.
#pragma once

#include <atomic>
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
    // The second stream: song files, 44,100 Hz stereo frames as they come.
    SpeakerSink& songs() { return songs_; }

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
    class SongStream : public SpeakerSink {
      public:
        explicit SongStream(SpeakerOutput& output) : output_(output) {}
        void play(const float* frames, std::size_t count) override {
            output_.play_into(output_.song_ring_, frames, count);
            output_.songs_heard_.store(true, std::memory_order_release);
        }

      private:
        SpeakerOutput& output_;
    };

    static void callback(void* self, std::uint8_t* stream, int length);
    void play_into(SpeakerRing& ring, const float* frames, std::size_t count);

    std::uint32_t device_ = 0;
    bool tried_ = false;
    int device_frames_ = kDeviceFrames;
    SpeakerRing ring_;
    SpeakerRing song_ring_;
    SongStream songs_{*this};
    std::atomic<bool> songs_heard_{false};
};

}  // namespace host
