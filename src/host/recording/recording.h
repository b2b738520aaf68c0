// The --record video: YUV4MPEG2 pictures only (.y4m), or a compressed video with the sound
// the card sampled (.mp4, .mkv, .webm).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/display/scanout.h"
#include "host/recording/loudness_track.h"
#include "host/recording/sound_track.h"
#include "host/recording/video_encoder.h"
#include "host/recording/y4m_writer.h"

namespace host {

// True when `path` ends in an extension --record writes.
bool is_recordable_path(const std::string& path);

class Recording {
  public:
    // A compressed video's sound is brought to `lufs` (see LoudnessTrack); call before open.
    void bring_to_loudness(double lufs) { loudness_target_ = lufs; }
    // The video will get chapters (set_chapters); call before open.
    void expect_chapters() { chapters_expected_ = true; }
    // `quality` applies to compressed videos.
    bool open(const std::string& path, int width, int height, int fps, VideoQuality quality,
              const VideoExtras& extras, std::string& error);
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
    // The chapters of a compressed video (see EncoderBackend::set_chapters).
    void set_chapters(const std::vector<Chapter>& chapters) { encoder_.set_chapters(chapters); }
    bool close();
    // Why the last write or close failed, or empty.
    const std::string& error() const {
        return !loudness_error_.empty() ? loudness_error_
               : encoded_               ? encoder_.error()
                                        : y4m_.error();
    }
    // The loudness brought about, when it was asked for (after close); null otherwise.
    const LoudnessTrack* loudness() const { return loudness_target_ ? loudness_.get() : nullptr; }

  private:
    Y4mWriter y4m_;
    std::unique_ptr<SoundTrack> track_;
    VideoEncoder encoder_;
    std::unique_ptr<LoudnessTrack> loudness_;
    std::optional<double> loudness_target_;
    bool chapters_expected_ = false;
    std::string loudness_error_;
    int fps_ = 30;
    bool encoded_ = false;
};

}  // namespace host
