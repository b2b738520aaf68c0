// Tracker modules (MOD, S3M, XM, IT and the other formats libopenmpt reads) as audio files:
// rendered in stereo at 44.1 kHz, played once, as long as one pass through the song.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/sound/audio_file.h"

namespace host {

constexpr std::uint32_t kModuleRate = 44100;

// Null when the file is no module libopenmpt knows; `error` is set when it looked like
// one but could not be loaded.
std::unique_ptr<AudioFile> open_module_file(const std::string& path, std::uint64_t size,
                                            std::string& error);

}  // namespace host
