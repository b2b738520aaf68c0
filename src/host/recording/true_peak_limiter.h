// A look-ahead limiter that keeps stereo sound under a true-peak ceiling: the peak between
// samples is estimated with 4x oversampling (as EBU R128 measures it), and the gain dips
// before a peak and recovers after it, never below what the ceiling needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace host {

class TruePeakLimiter {
  public:
    // `ceiling`: the largest true peak, as a linear amplitude.
    explicit TruePeakLimiter(float ceiling);

    // How long the gain takes to reach a dip (frames), and the output's lag behind the input:
    // that and the interpolator's reach.
    static constexpr int kLookAhead = 96;
    static constexpr int kDelay = kLookAhead + 11;

    // Takes one stereo frame and gives the one kDelay frames before it (silence at first).
    void process(const float* in, float* out);
    // Whether any gain was taken off so far.
    bool limited() const { return limited_; }

  private:
    float peak_of(const float* frame);

    float ceiling_;
    float release_;
    std::array<std::array<float, 12>, 2> history_{};      // the last 12 samples per channel
    std::vector<float> delay_;                            // kDelay stereo frames
    std::vector<float> smoothing_;                        // kLookAhead released gains
    std::deque<std::pair<std::uint64_t, float>> minima_;  // the window's rising minima
    std::uint64_t position_ = 0;
    float released_ = 1.0f;
    double smoothing_sum_ = kLookAhead;
    bool limited_ = false;
};

}  // namespace host
