// A compressed video with sound: H.264 and AAC in .mp4, H.264 and Opus in .mkv, VP9 and Opus
// in .webm. The encoding is done by the video module (FFmpeg's libraries), loaded at the
// first open; the sound is taken from a SoundTrack on the same machine time as the frames.
// The same input gives the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/display/scanout.h"
#include "host/recording/encoder_module.h"

namespace host {

// True when `path` names a container this encoder writes (by its extension).
bool is_encoded_video_path(const std::string& path);

class VideoEncoder {
  public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // `sound` (not owned, may be null for a silent video) must outlive the encoder. Fails
    // with a message naming the module when it cannot be loaded.
    bool open(const std::string& path, int width, int height, int fps, VideoQuality quality,
              SoundFeed* sound, const VideoExtras& extras, std::string& error);
    bool is_open() const { return open_; }
    // Encodes one frame (stretched to the video size), then the sound that lies well
    // before it.
    bool write_frame(const Picture& picture);
    std::uint64_t frames_written() const;
    // See EncoderBackend::set_chapters.
    void set_chapters(const std::vector<Chapter>& chapters);
    // Encodes the rest of the sound up to the end of the last frame and finishes the file.
    bool close();
    // The reason of the last failure.
    const std::string& error() const;

  private:
    std::unique_ptr<EncoderBackend> backend_;
    bool open_ = false;
};

}  // namespace host
