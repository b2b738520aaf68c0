#include "host/sound/audio_system.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

namespace host {
namespace {

// The signature of ALSA's error handler (snd_lib_error_handler_t).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// The library SDL loads for its ALSA driver, loaded first to set its error handler. It stays
// loaded: SDL shares it.
void silence_alsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) {
        return;
    }
    if (auto set_handler =
            reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set_handler(&ignore_alsa_error);
    }
}

}  // namespace

bool start_audio(std::string& error) {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        return true;
    }
    silence_alsa();
    SDL_SetHint("SDL_AUDIO_INCLUDE_MONITORS", "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = audio_problem(SDL_GetError());
        return false;
    }
    return true;
}

bool sound_server_running() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr &&
           (std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pipewire") == 0);
}

std::string audio_problem(const std::string& reason) {
    return sound_server_running() || SDL_getenv("SDL_AUDIODRIVER") != nullptr
               ? reason
               : "no sound server (PulseAudio or PipeWire) runs";
}

}  // namespace host
