/*
 * Sends a --record output either to the Y4M writer, pictures only, or to the video encoder, which
 * takes its sound from a SoundTrack, through a LoudnessTrack when the sound must wait for the end.
 * open picks the path and sets up the feed, and start_at drops the sound before the video's first
 * picture. Each write_frame absorbs sound up to a quarter second behind the pictures. close
 * absorbs the rest, finds the gain and then closes both writers.
 */
#include "host/recording/recording.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

constexpr std::uint32_t kTrackRate = 48000;
// The sound is kept this far behind the pictures: the card may still deliver what lies just
// before the newest one.
constexpr std::uint64_t kSoundLagFrames = kTrackRate / 4;

}  // namespace

bool is_recordable_path(const std::string& path) {
    return has_extension(path, ".y4m") || is_encoded_video_path(path);
}

bool Recording::open(const std::string& path, int width, int height, int fps, VideoQuality quality,
                     const VideoExtras& extras, std::string& error) {
    // Any earlier recording is closed first, so a Recording can be opened again.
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
    fps_ = fps;
    loudness_.reset();
    loudness_error_.clear();
    SoundFeed* feed = track_.get();
    VideoExtras with_sound = extras;
    // The sound waits for the end when its loudness is measured over the whole, and when an
    // MP4 gets chapters, which it writes at its start.
    if (loudness_target_ || (chapters_expected_ && has_extension(path, ".mp4"))) {
        loudness_ = std::make_unique<LoudnessTrack>(*track_, loudness_target_);
        if (!loudness_->open(error)) {
            return false;
        }
        feed = loudness_.get();
        // The encoder is told to take the sound only at close, after finish has run.
        with_sound.sound_at_close = true;
    }
    return encoder_.open(path, width, height, fps, quality, feed, with_sound, error);
}

void Recording::start_at(pc::Nanoseconds time) {
    if (!track_) {
        return;
    }
    // Whole seconds and the remainder are converted separately to keep the product small: 1.5 s
    // gives 48000 + 24000 = 72000 frames.
    const auto frames = static_cast<std::uint64_t>(time / pc::kSecond * kTrackRate +
                                                   time % pc::kSecond * kTrackRate / pc::kSecond);
    std::vector<float> discarded;
    // Track frames up to that point are taken and thrown away, at most 4096 at a time.
    while (track_->position() < frames) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(frames - track_->position(), 4096));
        discarded.resize(count * 2);
        track_->take(discarded.data(), count);
    }
}

bool Recording::write_frame(const Picture& picture) {
    if (!encoded_) {
        return y4m_.write_frame(picture);
    }
    if (!encoder_.write_frame(picture)) {
        return false;
    }
    const std::uint64_t shown =
        encoder_.frames_written() * kTrackRate / static_cast<std::uint64_t>(fps_);
    if (loudness_ && shown > kSoundLagFrames && !loudness_->absorb(shown - kSoundLagFrames)) {
        loudness_error_ = "cannot keep the sound to measure its loudness (temporary file)";
        return false;
    }
    return true;
}

std::uint64_t Recording::frames_written() const {
    return encoded_ ? encoder_.frames_written() : y4m_.frames_written();
}

bool Recording::close() {
    // Skipped when an absorb already failed or the encoder is not open; the track is flushed first
    // so that the converter's last frames get absorbed too.
    if (loudness_ && encoder_.is_open() && loudness_error_.empty()) {
        track_->flush();
        const std::uint64_t frames =
            encoder_.frames_written() * kTrackRate / static_cast<std::uint64_t>(fps_);
        std::string why;
        if (!loudness_->absorb(frames) || !loudness_->finish(why)) {
            // A failed absorb leaves `why` empty, hence the general message.
            loudness_error_ = why.empty() ? "cannot keep the sound to measure its loudness" : why;
        }
    }
    // Both writers are closed even when one of them fails.
    const bool y4m_ok = y4m_.close();
    const bool encoder_ok = encoder_.close();
    return y4m_ok && encoder_ok && loudness_error_.empty();
}

}  // namespace host
