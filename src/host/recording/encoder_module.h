// What the program and its video encoder module share. The encoder and FFmpeg's libraries
// (with the hundred libraries they bring) live in a module of their own, loaded by the
// first recording that needs them, so that every other run starts without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// True when `path` ends in `extension` (lower case), letters matched in either case: a
// name such as "CLIP.MP4" counts.
inline bool has_extension(const std::string& path, std::string_view extension) {
    if (path.size() <= extension.size()) {
        return false;
    }
    const std::size_t start = path.size() - extension.size();
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = path[start + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != extension[i]) {
            return false;
        }
    }
    return true;
}

inline const Container* container_for(const std::string& path) {
    for (const Container& container : kContainers) {
        if (has_extension(path, container.extension)) {
            return &container;
        }
    }
    return nullptr;
}

// --quality: how many bits the video spends on the picture.
enum class VideoQuality { small, good, high };

// The --quality names, in the order of VideoQuality.
inline constexpr const char* kVideoQualityNames[] = {"small", "good", "high"};

// The sound of a recording, as the encoder takes it.
class SoundFeed {
  public:
    virtual ~SoundFeed() = default;
    // Moves `frames` stereo frames from the front of the track into `out`.
    virtual void take(float* out, std::size_t frames) = 0;
    // Drains what is still being converted into the track.
    virtual void flush() = 0;
};

// A chapter of a video: where it starts and its title (UTF-8).
struct Chapter {
    std::int64_t start_ms = 0;
    std::string title;
    bool operator==(const Chapter&) const = default;
};

// How a video is written besides its pictures and sound.
struct VideoExtras {
    // The sound is encoded when the video closes, from a feed that has all of it then (its
    // loudness is measured over the whole): the pictures go to a file of their own beside
    // the video (PATH.pictures), muxed with the sound at the end.
    bool sound_at_close = false;
};

// One encoded video file; see VideoEncoder.
class EncoderBackend {
  public:
    virtual ~EncoderBackend() = default;
    virtual bool open(const std::string& path, int width, int height, int fps, VideoQuality quality,
                      SoundFeed* sound, const VideoExtras& extras, std::string& error) = 0;
    virtual bool write_frame(const Picture& picture) = 0;
    // The chapters, rising, the first at 0 (call before close; later calls replace them).
    // An MP4 file takes them only with the sound at close (it writes them at its start).
    virtual void set_chapters(const std::vector<Chapter>& chapters) = 0;
    virtual std::uint64_t frames_written() const = 0;
    virtual bool close() = 0;
    virtual const std::string& error() const = 0;
};

// The module's file name and its one entry point, which returns a new encoder (owned by the
// caller) or null when the module was built for another interface version.
inline constexpr const char* kEncoderModuleFile = "morvane-video.so";
inline constexpr const char* kEncoderModuleEntry = "morvane_create_encoder";
inline constexpr int kEncoderInterfaceVersion = 3;
using CreateEncoder = EncoderBackend* (*)(int interface_version);

}  // namespace host
