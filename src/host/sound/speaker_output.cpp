#include "host/sound/speaker_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "pc/cd/cd_disc.h"

namespace host {

namespace {

constexpr std::size_t kRingFrames = 8192;

double frames_to_ms(double frames) {
    return frames * 1000.0 / pc::kCdSampleRate;
}

}  // namespace

SpeakerOutput::SpeakerOutput() : ring_(kRingFrames) {}

SpeakerOutput::~SpeakerOutput() {
    // At exit SDL may have closed the device already.
    if (device_ != 0 && SDL_WasInit(SDL_INIT_AUDIO) != 0)
        SDL_CloseAudioDevice(device_);
}

bool SpeakerOutput::open(std::string& error) {
    tried_ = true;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        SDL_SetHint("SDL_AUDIO_INCLUDE_MONITORS", "1");  // as the capture inputs want it
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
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
        error = std::string("cannot open the audio output: ") + SDL_GetError();
        return false;
    }
    device_frames_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerOutput::play(const float* frames, std::size_t count) {
    if (!tried_) {
        if (std::all_of(frames, frames + 2 * count, [](float v) { return v == 0.0f; }))
            return;
        tried_ = true;
        std::string error;
        if (!open(error))
            std::fprintf(stderr, "morvane: %s; the CD is not heard\n", error.c_str());
    }
    if (device_ != 0)
        ring_.write(frames, count);
}

void SpeakerOutput::callback(void* self, std::uint8_t* stream, int length) {
    auto* speakers = static_cast<SpeakerOutput*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    const std::size_t frames = static_cast<std::size_t>(length) / (2 * sizeof(float));
    std::size_t waiting = speakers->ring_.available();
    if (!speakers->started_ && waiting >= kStartFrames)
        speakers->started_ = true;
    std::size_t got = 0;
    if (speakers->started_) {
        if (waiting > kMaxWaiting) {
            speakers->ring_.drop(waiting - kStartFrames);
            waiting = kStartFrames;
        }
        speakers->wait_sum_ += waiting;
        speakers->wait_max_ = std::max<std::uint64_t>(speakers->wait_max_, waiting);
        ++speakers->callbacks_;
        got = speakers->ring_.read(out, frames);
        if (got < frames) {
            ++speakers->underruns_;
            speakers->started_ = false;  // wait for the ring to fill again
        }
    }
    std::fill(out + got * 2, out + frames * 2, 0.0f);
}

SpeakerOutput::Delay SpeakerOutput::delay() const {
    Delay delay;
    delay.callbacks = callbacks_;
    delay.underruns = underruns_;
    delay.device_ms = frames_to_ms(device_frames_);
    if (delay.callbacks > 0) {
        delay.mean_wait_ms =
            frames_to_ms(static_cast<double>(wait_sum_) / static_cast<double>(delay.callbacks));
        delay.max_wait_ms = frames_to_ms(static_cast<double>(wait_max_));
    }
    return delay;
}

}  // namespace host
