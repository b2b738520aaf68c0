/*
 * Turns the timestamped stereo blocks the sound card delivers into one continuous track at a fixed
 * rate, resampling with libswresample. sampled decides whether a block continues the current run.
 * If it does not, restart drains the old converter and starts a new run whose output lands at the
 * track frame for the block's time. place writes converted frames into pending_ at their track
 * position, and take hands frames out from the front, advancing base_.
 */
#include "host/recording/sound_track.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// A run of frames that starts this close to where the previous one ended continues it;
// anything further off (a gap, a rate change, drift of the card's clock) starts a new run.
constexpr pc::Nanoseconds kContinuity = 2 * pc::kMillisecond;

// Machine time to the nearest track frame, through whole microseconds: 1.5 s at 48000 gives
// (1500000 * 48000 + 500000) / 1000000 = 72000.
std::uint64_t frame_at(pc::Nanoseconds time, std::uint32_t rate) {
    return (time / pc::kMicrosecond * rate + 500'000) / 1'000'000;
}

}  // namespace

SoundTrack::SoundTrack(std::uint32_t rate) : rate_(rate) {}

SoundTrack::~SoundTrack() {
    swr_free(&converter_);
}

void SoundTrack::sampled(pc::Nanoseconds start, const float* stereo, std::size_t frames,
                         std::uint32_t rate) {
    // Empty blocks and a zero rate are ignored, and first_time_ is not set by them.
    if (frames == 0 || rate == 0) {
        return;
    }
    if (first_time_ == pc::kNever) {
        first_time_ = start;
    }
    bool continues = converter_ != nullptr && rate == input_rate_;
    if (continues) {
        // Where this block would start if the run were unbroken: 4800 input frames after the
        // anchor at 48000 is 100 ms later.
        const pc::Nanoseconds expected = anchor_time_ + anchor_frames_ * pc::kSecond / rate;
        continues = (start > expected ? start - expected : expected - start) <= kContinuity;
    }
    if (!continues) {
        restart(start, rate);
    }
    // When no converter could be made the block is dropped; the next call tries restart again.
    if (converter_ == nullptr) {
        return;
    }
    const int room = swr_get_out_samples(converter_, static_cast<int>(frames));
    converted_.resize(static_cast<std::size_t>(std::max(room, 0)) * 2);
    auto* out = reinterpret_cast<std::uint8_t*>(converted_.data());
    const auto* in = reinterpret_cast<const std::uint8_t*>(stereo);
    const int made = swr_convert(converter_, &out, room, &in, static_cast<int>(frames));
    if (made > 0) {
        place(converted_.data(), static_cast<std::size_t>(made));
    }
    // Counts input frames, not output frames, so the expected time follows the card's rate.
    anchor_frames_ += frames;
}

void SoundTrack::restart(pc::Nanoseconds start, std::uint32_t input_rate) {
    // The old run's tail is placed before write_at_ moves to the new start.
    flush();
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    if (swr_alloc_set_opts2(&converter_, &stereo, AV_SAMPLE_FMT_FLT, static_cast<int>(rate_),
                            &stereo, AV_SAMPLE_FMT_FLT, static_cast<int>(input_rate), 0,
                            nullptr) < 0 ||
        swr_init(converter_) < 0) {
        swr_free(&converter_);
    }
    input_rate_ = input_rate;
    anchor_time_ = start;
    anchor_frames_ = 0;
    write_at_ = frame_at(start, rate_);
}

void SoundTrack::flush() {
    if (converter_ == nullptr) {
        return;
    }
    for (;;) {
        // Each round has room for at least 256 frames. Draining stops when the converter gives
        // nothing more, and freeing it ends the run, so the next block starts a new one.
        const int room = std::max(swr_get_out_samples(converter_, 0), 256);
        converted_.resize(static_cast<std::size_t>(room) * 2);
        auto* out = reinterpret_cast<std::uint8_t*>(converted_.data());
        const int made = swr_convert(converter_, &out, room, nullptr, 0);
        if (made <= 0) {
            break;
        }
        place(converted_.data(), static_cast<std::size_t>(made));
    }
    swr_free(&converter_);
}

void SoundTrack::place(const float* stereo, std::size_t frames) {
    std::uint64_t at = write_at_;
    write_at_ += frames;
    // Frames entirely before base_ fall on track already taken and are dropped; a run that starts
    // before base_ loses only its front.
    if (write_at_ <= base_) {
        return;  // already handed out
    }
    if (at < base_) {
        stereo += (base_ - at) * 2;
        frames -= static_cast<std::size_t>(base_ - at);
        at = base_;
    }
    const std::size_t offset = static_cast<std::size_t>(at - base_) * 2;
    // Growing the buffer fills any gap with zeros, the silence between runs; overlapping frames
    // overwrite what was there.
    if (pending_.size() < offset + frames * 2) {
        pending_.resize(offset + frames * 2, 0.0f);
    }
    std::memcpy(pending_.data() + offset, stereo, frames * 2 * sizeof(float));
}

void SoundTrack::take(float* out, std::size_t frames) {
    const std::size_t have = std::min(frames * 2, pending_.size());
    std::copy(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(have), out);
    // Past the end of pending_ the output is silence, and base_ still advances by the full count,
    // so position follows what was asked for.
    std::fill(out + have, out + frames * 2, 0.0f);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(have));
    base_ += frames;
}

}  // namespace host
