// What the program and its video encoder module share. The encoder and FFmpeg's libraries
// (with the hundred libraries they bring) live in a module of their own, loaded by the
// first recording that needs them, so that every other run starts without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/display/scanout.h"

namespace host {

// The containers written, by file extension, with their codecs.
struct Container {
    const char* extension;
    const char* muxer;
    const char* video_codec;
    const char* audio_codec;
    int audio_bit_rate;
};

inline constexpr Container kContainers[] = {
    {".mp4", "mp4", "libx264", "aac", 192'000},
    {".mkv", "matroska", "libx264", "libopus", 160'000},
    {".webm", "webm", "libvpx-vp9", "libopus", 160'000},
};

inline const Container* container_for(const std::string& path) {
    for (const Container& container : kContainers) {
        const std::string extension = container.extension;
        if (path.size() > extension.size() &&
            path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
            return &container;
        }
    }
    return nullptr;
}

// The sound of a recording, as the encoder takes it.
class SoundFeed {
  public:
    virtual ~SoundFeed() = default;
    // Moves `frames` stereo frames from the front of the track into `out`.
    virtual void take(float* out, std::size_t frames) = 0;
    // Drains what is still being converted into the track.
    virtual void flush() = 0;
};

// One encoded video file; see VideoEncoder.
class EncoderBackend {
  public:
    virtual ~EncoderBackend() = default;
    virtual bool open(const std::string& path, int width, int height, int fps, SoundFeed* sound,
                      std::string& error) = 0;
    virtual bool write_frame(const Picture& picture) = 0;
    virtual std::uint64_t frames_written() const = 0;
    virtual bool close() = 0;
    virtual const std::string& error() const = 0;
};

// The module's file name and its one entry point, which returns a new encoder (owned by the
// caller) or null when the module was built for another interface version.
inline constexpr const char* kEncoderModuleFile = "morvane-video.so";
inline constexpr const char* kEncoderModuleEntry = "morvane_create_encoder";
inline constexpr int kEncoderInterfaceVersion = 1;
using CreateEncoder = EncoderBackend* (*)(int interface_version);

}  // namespace host
