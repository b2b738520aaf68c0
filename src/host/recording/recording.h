// The --record video: YUV4MPEG2 pictures only (.y4m), or a compressed video with the sound
// the card sampled (.mp4, .mkv, .webm).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/display/scanout.h"
#include "host/recording/sound_track.h"
#include "host/recording/video_encoder.h"
#include "host/recording/y4m_writer.h"

namespace host {

// True when `path` ends in an extension --record writes.
bool is_recordable_path(const std::string& path);

class Recording {
  public:
    // `quality` applies to compressed videos.
    bool open(const std::string& path, int width, int height, int fps, VideoQuality quality,
              std::string& error);
    bool is_open() const { return y4m_.is_open() || encoder_.is_open(); }
    // Where the sound card hands what it sampled; null when the video has no sound.
    pc::SampleTap* sound_tap() { return encoder_.is_open() ? track_.get() : nullptr; }
    const SoundTrack* sound_track() const { return track_.get(); }
    // A compressed video with sound (not .y4m).
    bool is_encoded() const { return encoded_; }
    // The sound before machine time `time` is left out: the video begins there (call before
    // the first frame).
    void start_at(pc::Nanoseconds time);
    bool write_frame(const Picture& picture);
    std::uint64_t frames_written() const;
    bool close();
    // Why the last write or close failed, or empty.
    const std::string& error() const { return encoded_ ? encoder_.error() : y4m_.error(); }

  private:
    Y4mWriter y4m_;
    std::unique_ptr<SoundTrack> track_;
    VideoEncoder encoder_;
    bool encoded_ = false;
};

}  // namespace host
