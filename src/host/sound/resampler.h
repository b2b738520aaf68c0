// Band-limited sample-rate conversion of stereo float frames, by libspeexdsp's resampler
// (windowed sinc from an interpolated table). Input is pulled as the output needs it, so a
// live source is read no earlier than before. A change of rates keeps the filter's history:
// the signal runs on without a gap or a jump. The output depends only on the input and on
// the rates of each read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct SpeexResamplerState_;

namespace host {

class Resampler {
  public:
    // Delivers `frames` stereo frames at the input rate (silence when it has nothing).
    using Pull = std::function<void(float* out, std::size_t frames)>;

    explicit Resampler(Pull pull);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Fills `frames` stereo frames at `output_rate` from input at `input_rate`.
    void read(float* out, std::size_t frames, std::uint32_t input_rate, std::uint32_t output_rate);
    // Forgets the history (after a seek).
    void reset();
    // Input frames of silence it must have been given last for its output to be silence
    // (the filter's reach and what it pulled but has not used).
    std::size_t settle_frames() const;

  private:
    bool prepare(std::uint32_t input_rate, std::uint32_t output_rate);

    Pull pull_;
    SpeexResamplerState_* state_ = nullptr;
    std::uint32_t input_rate_ = 0, output_rate_ = 0;
    std::vector<float> input_;  // pulled stereo frames; [input_begin_, input_end_) not yet used
    std::size_t input_begin_ = 0, input_end_ = 0;
};

}  // namespace host
