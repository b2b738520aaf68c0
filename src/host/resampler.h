// Band-limited sample-rate conversion of stereo float frames (windowed sinc, Blackman
// window, cut-off below the lower Nyquist frequency). Positions are kept as exact
// fractions, so the output depends only on the input and the two rates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace host {

class Resampler {
  public:
    // Delivers `frames` stereo frames at the input rate (silence when it has nothing).
    using Pull = std::function<void(float* out, std::size_t frames)>;

    explicit Resampler(Pull pull) : pull_(std::move(pull)) {}

    // Fills `frames` stereo frames at `output_rate` from input at `input_rate`.
    void read(float* out, std::size_t frames, std::uint32_t input_rate, std::uint32_t output_rate);
    // Forgets the history (after a seek).
    void reset();

  private:
    void prepare(std::uint32_t input_rate, std::uint32_t output_rate);
    void ensure_input(std::size_t needed);
    float kernel(double x) const;

    Pull pull_;
    std::uint32_t input_rate_ = 0, output_rate_ = 0;
    double cutoff_ = 1.0;         // relative to the input Nyquist frequency
    int half_width_ = 0;          // input frames on each side of the centre
    std::vector<float> table_;    // kernel at kTableSteps points per input frame, x >= 0
    std::vector<float> history_;  // stereo input frames; history_[0] is frame base_
    std::uint64_t base_ = 0;
    std::uint64_t position_ = 0;  // input frame at or before the next output frame
    std::uint64_t fraction_ = 0;  // numerator over output_rate_
    bool primed_ = false;
    std::vector<float> weights_;
};

}  // namespace host
