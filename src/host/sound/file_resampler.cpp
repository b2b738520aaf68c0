/*
 * Converts stereo float frames between rates with libsoxr in pull mode: read asks soxr for output,
 * soxr calls supply when it needs input, and supply fetches that input through the Pull callback
 * into one reused buffer. prepare creates the converter lazily and again whenever the pair of
 * rates changes, while reset drops it together with the counts of input pulled and output made,
 * from which unused_input estimates the lag.
 */
#include "host/sound/file_resampler.h"

#include <soxr.h>

#include <algorithm>

namespace host {
namespace {

// Input frames handed to the converter at once (the buffer is allocated once).
constexpr std::size_t kInputFrames = 1024;

}  // namespace

FileResampler::FileResampler(Pull pull) : pull_(std::move(pull)), input_(kInputFrames * 2) {}

FileResampler::~FileResampler() {
    soxr_delete(state_);
}

void FileResampler::reset() {
    soxr_delete(state_);
    state_ = nullptr;
    pulled_ = made_ = 0;
}

std::uint64_t FileResampler::unused_input() const {
    if (output_rate_ == 0)
        return pulled_;
    // The input the output so far accounts for, rounded to nearest: 480 frames made from 44100 to
    // 48000 give (480 × 44100 + 24000) / 48000 = 441, so with 1024 pulled the lag is 583.
    const std::uint64_t covered = (made_ * input_rate_ + output_rate_ / 2) / output_rate_;
    return pulled_ > covered ? pulled_ - covered : 0;
}

std::size_t FileResampler::supply(void* self, const void** data, std::size_t requested) {
    auto* resampler = static_cast<FileResampler*>(self);
    // Bounded by the buffer's kInputFrames stereo frames, and at least one so the converter is
    // never handed an empty supply.
    const std::size_t frames = std::clamp<std::size_t>(requested, 1, kInputFrames);
    resampler->pull_(resampler->input_.data(), frames);
    resampler->pulled_ += frames;
    *data = resampler->input_.data();
    return frames;
}

// A new pair of rates starts a new conversion (the caller moves its input back by the lag).
bool FileResampler::prepare(std::uint32_t input_rate, std::uint32_t output_rate) {
    if (state_ != nullptr && input_rate == input_rate_ && output_rate == output_rate_)
        return true;
    reset();
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // no threads: repeatable
    soxr_error_t error = nullptr;
    state_ = soxr_create(input_rate, output_rate, 2, &error, &io, &quality, &runtime);
    // On any failure state_ stays null, so this read is silence and the next read tries prepare
    // again.
    if (state_ == nullptr || error != nullptr ||
        soxr_set_input_fn(state_, &FileResampler::supply, this, kInputFrames) != nullptr) {
        soxr_delete(state_);
        state_ = nullptr;
        return false;
    }
    input_rate_ = input_rate;
    output_rate_ = output_rate;
    return true;
}

void FileResampler::read(float* out, std::size_t frames, std::uint32_t input_rate,
                         std::uint32_t output_rate) {
    std::size_t done = 0;
    if (input_rate != 0 && output_rate != 0 && prepare(input_rate, output_rate)) {
        while (done < frames) {
            // soxr calls supply as it needs input; output written here goes straight into the
            // caller's buffer.
            const std::size_t made = soxr_output(state_, out + done * 2, frames - done);
            if (made == 0)
                break;  // a failure: the rest is silence
            done += made;
            made_ += made;
        }
    }
    // Silence for whatever was not converted, all of it when a rate is zero or prepare failed.
    std::fill(out + done * 2, out + frames * 2, 0.0f);
}

}  // namespace host
