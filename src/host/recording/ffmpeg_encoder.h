// The video encoder module: H.264 and AAC in .mp4, H.264 and Opus in .mkv, VP9 and Opus in
// .webm, through FFmpeg's libraries. Pictures are scaled nearest-neighbour so the pixels stay
// crisp. Pictures and sound are encoded on a thread of their own, beside the rendering, by
// encoders with a fixed thread count and bit-exact settings: the same input gives the same
// file on any machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/recording/encoder_module.h"

namespace host {

class FfmpegEncoder : public EncoderBackend {
  public:
    FfmpegEncoder();
    ~FfmpegEncoder() override;
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

    bool open(const std::string& path, int width, int height, int fps, VideoQuality quality,
              SoundFeed* sound, const VideoExtras& extras, std::string& error) override;
    bool write_frame(const Picture& picture) override;
    void set_chapters(const std::vector<Chapter>& chapters) override { chapters_ = chapters; }
    std::uint64_t frames_written() const override { return frames_; }
    bool close() override;
    const std::string& error() const override { return error_; }

  private:
    struct State;
    bool encode_sound_until(std::uint64_t track_frame, bool final);

    std::unique_ptr<State> state_;
    std::uint64_t frames_ = 0;
    std::vector<Chapter> chapters_;
    std::string error_;
};

}  // namespace host
