#include "host/recording/recording.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

constexpr std::uint32_t kTrackRate = 48000;

}  // namespace

bool is_recordable_path(const std::string& path) {
    return has_extension(path, ".y4m") || is_encoded_video_path(path);
}

bool Recording::open(const std::string& path, int width, int height, int fps, VideoQuality quality,
                     std::string& error) {
    close();
    encoded_ = !has_extension(path, ".y4m");
    if (!encoded_) {
        return y4m_.open(path, width, height, fps, error);
    }
    if (!is_encoded_video_path(path)) {
        error = "\"" + path + "\" is not a .mp4, .mkv, .webm or .y4m file";
        return false;
    }
    track_ = std::make_unique<SoundTrack>(kTrackRate);
    return encoder_.open(path, width, height, fps, quality, track_.get(), error);
}

void Recording::start_at(pc::Nanoseconds time) {
    if (!track_) {
        return;
    }
    const auto frames = static_cast<std::uint64_t>(time / pc::kSecond * kTrackRate +
                                                   time % pc::kSecond * kTrackRate / pc::kSecond);
    std::vector<float> discarded;
    while (track_->position() < frames) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(frames - track_->position(), 4096));
        discarded.resize(count * 2);
        track_->take(discarded.data(), count);
    }
}

bool Recording::write_frame(const Picture& picture) {
    return encoded_ ? encoder_.write_frame(picture) : y4m_.write_frame(picture);
}

std::uint64_t Recording::frames_written() const {
    return encoded_ ? encoder_.frames_written() : y4m_.frames_written();
}

bool Recording::close() {
    const bool y4m_ok = y4m_.close();
    const bool encoder_ok = encoder_.close();
    return y4m_ok && encoder_ok;
}

}  // namespace host
