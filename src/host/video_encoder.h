// A compressed video with sound through FFmpeg's libraries: H.264 and AAC in .mp4, H.264 and
// Opus in .mkv, VP9 and Opus in .webm. Pictures are scaled nearest-neighbour so the pixels
// stay crisp; the sound is taken from a SoundTrack on the same machine time as the frames.
// Encoders run single-threaded with bit-exact settings: the same input gives the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/scanout.h"

namespace host {

class SoundTrack;

// True when `path` names a container this encoder writes (by its extension).
bool is_encoded_video_path(const std::string& path);

class VideoEncoder {
  public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // `sound` (not owned, may be null for a silent video) must outlive the encoder.
    bool open(const std::string& path, int width, int height, int fps, SoundTrack* sound,
              std::string& error);
    bool is_open() const;
    // Encodes one frame (stretched to the video size), then the sound that lies well
    // before it.
    bool write_frame(const Picture& picture);
    std::uint64_t frames_written() const { return frames_; }
    // Encodes the rest of the sound up to the end of the last frame and finishes the file.
    bool close();
    // The reason of the last failure.
    const std::string& error() const { return error_; }

  private:
    struct State;
    bool encode_sound_until(std::uint64_t track_frame, bool final);

    std::unique_ptr<State> state_;
    std::uint64_t frames_ = 0;
    std::string error_;
};

}  // namespace host
