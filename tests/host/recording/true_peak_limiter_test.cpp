#include "host/recording/true_peak_limiter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;

// Stereo frames: a tone with sharp clicks and a loud stretch, the hardest peaks for a
// limiter (inter-sample peaks of a tone near half the rate, single-sample clicks).
std::vector<float> hard_sound(float scale) {
    std::vector<float> frames;
    std::uint32_t seed = 7;
    for (unsigned i = 0; i < kRate * 3; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double left = 0.3 * std::sin(2 * std::numbers::pi * 11000 * t + 0.7);
        double right = 0.2 * std::sin(2 * std::numbers::pi * 220 * t);
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 2000 == 0) {
            left += 0.9;
        }
        if (i > kRate && i < kRate * 3 / 2) {
            right *= 4.0;
        }
        frames.push_back(static_cast<float>(left * scale));
        frames.push_back(static_cast<float>(right * scale));
    }
    return frames;
}

double true_peak(const std::vector<float>& frames) {
    ebur128_state* state = ebur128_init(2, kRate, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(state, frames.data(), frames.size() / 2);
    double peak = 0.0, channel = 0.0;
    for (unsigned c = 0; c < 2; ++c) {
        ebur128_true_peak(state, c, &channel);
        peak = std::max(peak, channel);
    }
    ebur128_destroy(&state);
    return peak;
}

std::vector<float> limited(const std::vector<float>& in, float ceiling, bool& any) {
    host::TruePeakLimiter limiter(ceiling);
    std::vector<float> out(in.size() + host::TruePeakLimiter::kDelay * 2);
    const float silence[2] = {0.0f, 0.0f};
    for (std::size_t frame = 0; frame < out.size() / 2; ++frame) {
        limiter.process(frame * 2 < in.size() ? &in[frame * 2] : silence, &out[frame * 2]);
    }
    any = limiter.limited();
    return out;
}

// Measured independently (libebur128's own oversampling), the output stays under the
// ceiling however far over it the input goes.
TEST(TruePeakLimiter, KeepsTheTruePeakUnderTheCeiling) {
    const float ceiling = 0.8f;
    for (const float scale : {1.0f, 2.0f, 8.0f}) {
        const std::vector<float> in = hard_sound(scale);
        ASSERT_GT(true_peak(in), ceiling);
        bool any = false;
        const std::vector<float> out = limited(in, ceiling, any);
        EXPECT_TRUE(any);
        EXPECT_LE(true_peak(out), ceiling * 1.01) << "scale " << scale;
    }
}

// Sound under the ceiling comes out as it went in, kDelay frames later.
TEST(TruePeakLimiter, SoundUnderTheCeilingPassesUnchanged) {
    const std::vector<float> in = hard_sound(0.5f);
    ASSERT_LT(true_peak(in), 0.95);
    bool any = true;
    const std::vector<float> out = limited(in, 0.95f, any);
    EXPECT_FALSE(any);
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i + host::TruePeakLimiter::kDelay * 2], in[i]) << i;
    }
}

}  // namespace
