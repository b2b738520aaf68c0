#include "host/sound/resampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>

namespace host {
namespace {

// Filter quality 0..10; see docs/design.md for the measurements behind the choice.
constexpr int kQuality = 2;
// Input frames pulled at most at once (the buffer is allocated once).
constexpr std::size_t kInputFrames = 4096;

}  // namespace

Resampler::Resampler(Pull pull) : pull_(std::move(pull)), input_(kInputFrames * 2) {}

Resampler::~Resampler() {
    if (state_ != nullptr) {
        speex_resampler_destroy(state_);
    }
}

// A new converter, made at the next read: libspeexdsp's reset_mem clears the history of the
// first channel only, and the second would carry on from before the seek.
void Resampler::reset() {
    if (state_ != nullptr) {
        speex_resampler_destroy(state_);
        state_ = nullptr;
    }
    input_begin_ = input_end_ = 0;
}

std::size_t Resampler::settle_frames() const {
    const std::size_t pending = input_end_ - input_begin_;
    if (state_ == nullptr)
        return pending;
    // The filter reaches twice its latency around each output; its memory holds as much.
    return pending + 4 * static_cast<std::size_t>(speex_resampler_get_input_latency(state_)) + 8;
}

bool Resampler::prepare(std::uint32_t input_rate, std::uint32_t output_rate) {
    if (state_ == nullptr) {
        int error = 0;
        state_ = speex_resampler_init(2, input_rate, output_rate, kQuality, &error);
        if (state_ == nullptr) {
            return false;
        }
        // Output starts with the first input frame, not with the filter's run-in.
        speex_resampler_skip_zeros(state_);
    } else if (input_rate != input_rate_ || output_rate != output_rate_) {
        // Keeps the history and the position between input frames.
        if (speex_resampler_set_rate(state_, input_rate, output_rate) != RESAMPLER_ERR_SUCCESS) {
            return false;
        }
    }
    input_rate_ = input_rate;
    output_rate_ = output_rate;
    return true;
}

void Resampler::read(float* out, std::size_t frames, std::uint32_t input_rate,
                     std::uint32_t output_rate) {
    if (input_rate == 0 || output_rate == 0 || !prepare(input_rate, output_rate)) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    std::size_t done = 0;
    while (done < frames) {
        if (input_begin_ == input_end_) {
            // About the input the rest of this read takes: a live source is not read ahead.
            const std::uint64_t wanted =
                (static_cast<std::uint64_t>(frames - done) * input_rate + output_rate - 1) /
                output_rate;
            const auto pulled =
                static_cast<std::size_t>(std::clamp<std::uint64_t>(wanted, 1, kInputFrames));
            pull_(input_.data(), pulled);
            input_begin_ = 0;
            input_end_ = pulled;
        }
        auto taken = static_cast<spx_uint32_t>(input_end_ - input_begin_);
        auto made = static_cast<spx_uint32_t>(std::min<std::size_t>(frames - done, kInputFrames));
        speex_resampler_process_interleaved_float(state_, input_.data() + input_begin_ * 2, &taken,
                                                  out + done * 2, &made);
        input_begin_ += taken;
        done += made;
    }
}

}  // namespace host
