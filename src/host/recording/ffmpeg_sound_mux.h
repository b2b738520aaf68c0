// The last step of a video whose sound is encoded at its end (part of the video module):
// the pictures, already encoded into a file of their own, are copied into the video with
// the sound encoded beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/recording/encoder_module.h"

struct AVCodecContext;

namespace host {

struct SoundMux {
    AVCodecContext* encoder;   // opened, not yet used
    SoundFeed* feed;           // all of the sound
    std::uint64_t frames = 0;  // sound frames the video holds
};

// Writes `video_path` from the pictures in `pictures_path` and the sound; false with a
// message in `error`.
bool mux_with_sound(const std::string& pictures_path, const std::string& video_path,
                    const Container& container, const SoundMux& sound,
                    const std::vector<Chapter>& chapters, std::int64_t end_ms, std::string& error);

}  // namespace host
