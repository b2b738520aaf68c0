/*
 * Opens the SDL output on the first play call that carries a non-zero sample, and from then on
 * writes each stream's frames into its own ring. SDL's callback fills its buffer from the CD ring,
 * then adds the song ring once songs have been played. tried_ allows one open attempt only, so a
 * device that fails to open leaves the run silent. delay turns the CD ring's statistics from
 * frames at 44,100 Hz into milliseconds.
 */
#include "host/sound/speaker_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/sound/audio_system.h"
#include "pc/cd/cd_disc.h"

namespace host {

namespace {

// Example: 1024 frames give about 23.2 ms.
double frames_to_ms(double frames) {
    return frames * 1000.0 / pc::kCdSampleRate;
}

}  // namespace

SpeakerOutput::SpeakerOutput() = default;

SpeakerOutput::~SpeakerOutput() {
    // At exit SDL may have closed the device already.
    if (device_ != 0 && SDL_WasInit(SDL_INIT_AUDIO) != 0)
        SDL_CloseAudioDevice(device_);
}

bool SpeakerOutput::open(std::string& error) {
    // Set first, so a failed open is never retried from play_into.
    tried_ = true;
    if (!start_audio(error)) {
        error = "no audio: " + error;
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(pc::kCdSampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &SpeakerOutput::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = "cannot open the audio output: " + audio_problem(SDL_GetError());
        return false;
    }
    // SDL may grant another buffer size than asked; delay reports the one granted.
    device_frames_ = have.samples;
    // Unpausing starts the callback on SDL's audio thread.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerOutput::play(const float* frames, std::size_t count) {
    play_into(ring_, frames, count);
}

void SpeakerOutput::play_into(SpeakerRing& ring, const float* frames, std::size_t count) {
    if (!tried_) {
        // All-zero input before any open attempt is dropped, so silence alone never opens the
        // device.
        if (std::all_of(frames, frames + 2 * count, [](float v) { return v == 0.0f; }))
            return;
        tried_ = true;
        std::string error;
        if (!open(error))
            std::fprintf(stderr, "morvane: %s; nothing plays to the speakers\n", error.c_str());
    }
    // Without a device the frames are dropped instead of piling up in the ring.
    if (device_ != 0)
        ring.write(frames, count);
}

void SpeakerOutput::callback(void* self, std::uint8_t* stream, int length) {
    // length counts bytes: two floats per frame.
    const std::size_t frames = static_cast<std::size_t>(length) / (2 * sizeof(float));
    auto* output = static_cast<SpeakerOutput*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    output->ring_.fill(out, frames);
    // The acquire pairs with SongStream's release store, so the song ring is read only after
    // SongStream::play has run once; its frames are added on top of the CD frames.
    if (output->songs_heard_.load(std::memory_order_acquire)) {
        output->song_ring_.add_to(out, frames);
    }
}

SpeakerOutput::Delay SpeakerOutput::delay() const {
    const SpeakerRing::Stats stats = ring_.stats();
    Delay delay;
    delay.callbacks = stats.callbacks;
    delay.underruns = stats.underruns;
    delay.device_ms = frames_to_ms(device_frames_);
    delay.start_ms = frames_to_ms(static_cast<double>(stats.start_level));
    // With no callback yet, the mean and largest wait stay 0 and nothing is divided by zero.
    if (delay.callbacks > 0) {
        delay.mean_wait_ms = frames_to_ms(static_cast<double>(stats.wait_sum) /
                                          static_cast<double>(delay.callbacks));
        delay.max_wait_ms = frames_to_ms(static_cast<double>(stats.wait_max));
    }
    return delay;
}

}  // namespace host
