#include "host/recording/recording.h"

#include "host/sound/audio_file.h"

namespace host {
namespace {

constexpr std::uint32_t kTrackRate = 48000;

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool is_recordable_path(const std::string& path) {
    return ends_with(path, ".y4m") || is_encoded_video_path(path);
}

pc::Nanoseconds sound_file_length(const std::string& path) {
    return audio_file_nanoseconds(path);
}

bool Recording::open(const std::string& path, int width, int height, int fps, std::string& error) {
    close();
    encoded_ = !ends_with(path, ".y4m");
    if (!encoded_) {
        return y4m_.open(path, width, height, fps, error);
    }
    if (!is_encoded_video_path(path)) {
        error = "\"" + path + "\" is not a .mp4, .mkv, .webm or .y4m file";
        return false;
    }
    track_ = std::make_unique<SoundTrack>(kTrackRate);
    return encoder_.open(path, width, height, fps, track_.get(), error);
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
