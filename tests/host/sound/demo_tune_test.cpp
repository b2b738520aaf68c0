#include "host/sound/demo_tune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/sound/audio_inputs.h"

namespace {

constexpr std::uint32_t kRate = 22050;

double decibels(double power) {
    return 10.0 * std::log10(power);
}

// As loud as a record, so that it lights the picture, never clipped, with beats to follow and two
// channels that differ.
TEST(DemoTune, IsLoudUnclippedStereoWithBeats) {
    constexpr std::uint64_t kFrames = std::uint64_t{host::kDemoTuneSeconds} * kRate;
    constexpr std::uint64_t kWindow = kRate / 20;  // 50 ms
    double peak = 0.0, power = 0.0, window_power = 0.0, stereo_difference = 0.0;
    std::vector<double> windows;
    for (std::uint64_t n = 0; n < kFrames; ++n) {
        const host::StereoSample s = host::demo_tune_sample(n, kRate);
        peak = std::max({peak, std::fabs(double{s.left}), std::fabs(double{s.right})});
        const double frame_power = (s.left * s.left + s.right * s.right) / 2.0;
        power += frame_power;
        window_power += frame_power;
        stereo_difference += std::fabs(s.left - s.right);
        if ((n + 1) % kWindow == 0) {
            windows.push_back(decibels(window_power / kWindow));
            window_power = 0.0;
        }
    }
    EXPECT_LT(peak, 0.95);
    const double loudness = decibels(power / kFrames);
    EXPECT_GT(loudness, -16.0);
    EXPECT_LT(loudness, -8.0);
    EXPECT_GT(stereo_difference / kFrames, 0.01);
    // Beats: within each beat (10 windows), the loudest window stands out above the quietest.
    for (std::size_t beat = 0; beat + 10 <= windows.size(); beat += 10) {
        const auto [quietest, loudest] =
            std::minmax_element(windows.begin() + beat, windows.begin() + beat + 10);
        EXPECT_GT(*loudest - *quietest, 4.0) << "beat " << beat / 10;
    }
}

// A read continues where the last one ended, across uneven blocks, a change of the card's
// rate and the end of the tune.
TEST(DemoTune, ReadsCarryOnAcrossBlocksRatesAndTheRepeat) {
    host::DemoTuneSource source;
    std::vector<float> block(2 * 2 * kRate);
    auto read = [&](std::size_t frames, std::uint32_t rate) {
        source.read(block.data(), frames, rate);
        return std::vector<float>(block.begin(), block.begin() + 2 * frames);
    };
    auto expected = [](std::uint64_t first, std::size_t frames, std::uint32_t rate) {
        std::vector<float> frames_expected;
        for (std::uint64_t n = first; n < first + frames; ++n) {
            const host::StereoSample s = host::demo_tune_sample(n, rate);
            frames_expected.push_back(s.left);
            frames_expected.push_back(s.right);
        }
        return frames_expected;
    };
    EXPECT_EQ(read(7, kRate), expected(0, 7, kRate));
    EXPECT_EQ(read(kRate - 7, kRate), expected(7, kRate - 7, kRate));
    // One second in, at twice the rate: one second in at that rate.
    EXPECT_EQ(read(333, 2 * kRate), expected(2 * kRate, 333, 2 * kRate));
    // Across the end: the tune starts again.
    const std::uint64_t length = std::uint64_t{host::kDemoTuneSeconds} * kRate;
    source = host::DemoTuneSource();
    for (std::uint64_t read_frames = 0; read_frames < length - 100; read_frames += kRate / 2) {
        read(std::min<std::uint64_t>(kRate / 2, length - 100 - read_frames), kRate);
    }
    std::vector<float> across = expected(length - 100, 100, kRate);
    const std::vector<float> start = expected(0, 100, kRate);
    across.insert(across.end(), start.begin(), start.end());
    EXPECT_EQ(read(200, kRate), across);
    EXPECT_EQ(read(1, 0), (std::vector<float>{0.0f, 0.0f}));
}

// Headless runs take it, as they take a tone: it needs no device and repeats exactly.
TEST(DemoTune, IsAnInputOfHeadlessRuns) {
    std::string error;
    const auto source = host::make_audio_source("demo", false, nullptr, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_NE(dynamic_cast<host::DemoTuneSource*>(source.get()), nullptr);
}

}  // namespace
