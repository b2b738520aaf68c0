/*
 * Builds an audio CD in memory from songs the page supplies, and splits the drive's played audio
 * between the sound card's CD input and the speakers. PageDisc keeps its tracks back to back, each
 * starting on a whole sector, and read_audio turns their 16-bit samples into floats, with silence
 * wherever no track lies. CdAudio takes the drive's output in cd_audio and appends it twice:
 * unscaled to a card buffer that read resamples at the card's rate, and scaled by the mixer's CD
 * gains to a speaker buffer that take_for_speakers drains. keep_recent bounds both buffers when no
 * one reads them.
 */
#include "web/page_disc.h"

#include <algorithm>

#include "web/page_inputs.h"

namespace web {
namespace {

// Sound waiting for the card or the speakers past this is dropped (the reader stopped
// listening), down to the last kKeptFrames.
constexpr std::size_t kLongestWaiting = pc::kCdSampleRate / 5;
constexpr std::size_t kKeptFrames = pc::kCdSampleRate / 50;

// Erases the frames before `position` but keeps its fraction: 10.5 becomes 0.5 once 10 frames go.
// When more than kLongestWaiting frames are left unread, it first jumps to the last kKeptFrames.
// `position` must not exceed the frame count, or the subtraction wraps.
void keep_recent(std::vector<float>& stereo, double& position) {
    const std::size_t frames = stereo.size() / 2;
    if (frames - static_cast<std::size_t>(position) > kLongestWaiting) {
        position = static_cast<double>(frames - kKeptFrames);
    }
    const auto used = static_cast<std::size_t>(position);
    stereo.erase(stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(used * 2));
    position -= static_cast<double>(used);
}

}  // namespace

std::int16_t* PageDisc::add_track(std::size_t frames) {
    if (tracks_.size() >= static_cast<std::size_t>(pc::kCdMaxTracks)) {
        return nullptr;
    }
    Track track;
    // The first track starts at kCdFirstTrackSector; each later one starts at the previous track's
    // lead-out.
    track.start = tracks_.empty() ? pc::kCdFirstTrackSector : lead_out();
    track.frames = allocate_samples(frames);
    if (!track.frames) {
        return nullptr;
    }
    track.frame_count = frames;
    tracks_.push_back(std::move(track));
    return tracks_.back().frames.get();
}

std::uint32_t PageDisc::track_start(int track) const {
    if (track < 1 || track > track_count()) {
        return lead_out();
    }
    return tracks_[static_cast<std::size_t>(track - 1)].start;
}

std::uint32_t PageDisc::lead_out() const {
    if (tracks_.empty()) {
        return pc::kCdFirstTrackSector;
    }
    const Track& last = tracks_.back();
    const std::size_t frames = last.frame_count;
    // Rounds up to a whole sector: a track one frame longer than a sector takes two.
    return last.start + static_cast<std::uint32_t>((frames + pc::kCdSamplesPerSector - 1) /
                                                   pc::kCdSamplesPerSector);
}

void PageDisc::read_audio(std::uint64_t position, float* out, std::size_t frames) {
    std::fill(out, out + frames * 2, 0.0f);
    for (const Track& track : tracks_) {
        // Sector numbers turn into frame offsets; the samples are interleaved left and right, so
        // the indices below are doubled.
        const std::uint64_t first = std::uint64_t{track.start} * pc::kCdSamplesPerSector;
        const std::uint64_t end = first + track.frame_count;
        const std::uint64_t from = std::max(position, first);
        const std::uint64_t to = std::min(position + frames, end);
        for (std::uint64_t i = from * 2; i < to * 2; ++i) {
            out[i - position * 2] = track.frames[i - first * 2] * (1.0f / 32768.0f);
        }
    }
}

void CdAudio::cd_audio(const float* frames, std::size_t count) {
    card_.insert(card_.end(), frames, frames + count * 2);
    keep_recent(card_, card_position_);
    float left = 1.0f, right = 1.0f;
    if (inputs_.speaker_mixer != nullptr) {
        inputs_.speaker_mixer->cd_speaker_gains(left, right);
    }
    for (std::size_t i = 0; i < count; ++i) {
        speakers_.push_back(frames[i * 2] * left);
        speakers_.push_back(frames[i * 2 + 1] * right);
    }
    double taken = 0;
    // The speaker buffer has no read position: `taken` stays 0, so only the trim for overlong
    // waiting applies.
    keep_recent(speakers_, taken);
}

void CdAudio::read(float* out, std::size_t frames, std::uint32_t rate) {
    if (rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    const std::size_t available = card_.size() / 2;
    read_interpolated(card_.data(), available, card_position_,
                      static_cast<double>(pc::kCdSampleRate) / rate, out, frames);
    // Interpolation can step past the frames available; the clamp keeps keep_recent's subtraction
    // from wrapping.
    card_position_ = std::min(card_position_, static_cast<double>(available));
    keep_recent(card_, card_position_);
}

void CdAudio::take_for_speakers(float* out, std::size_t frames) {
    const std::size_t count = std::min(frames, speakers_.size() / 2);
    std::copy(speakers_.begin(), speakers_.begin() + static_cast<std::ptrdiff_t>(count * 2), out);
    std::fill(out + count * 2, out + frames * 2, 0.0f);
    speakers_.erase(speakers_.begin(), speakers_.begin() + static_cast<std::ptrdiff_t>(count * 2));
}

}  // namespace web
