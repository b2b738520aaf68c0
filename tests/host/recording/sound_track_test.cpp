#include "host/recording/sound_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kTrackRate = 48000;

// `frames` stereo frames of a 1 kHz sine at `rate`, continuing from frame `first`.
std::vector<float> sine(std::uint32_t rate, std::size_t frames, std::uint64_t first = 0) {
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(
            0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(first + i) / rate));
        out[2 * i] = out[2 * i + 1] = value;
    }
    return out;
}

std::vector<float> take(host::SoundTrack& track, std::size_t frames) {
    std::vector<float> out(frames * 2, 99.0f);
    track.take(out.data(), frames);
    return out;
}

double peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double most = 0.0;
    for (std::size_t i = from * 2; i < to * 2 && i < samples.size(); ++i) {
        most = std::max(most, std::fabs(static_cast<double>(samples[i])));
    }
    return most;
}

TEST(SoundTrack, SampledRunsLieOnMachineTimeWithSilenceBetween) {
    host::SoundTrack track(kTrackRate);
    EXPECT_EQ(track.first_sample_time(), pc::kNever);
    // 0.25 s at 22050 Hz from 0.5 s, fed in pieces as the card stages them.
    constexpr std::uint32_t kCardRate = 22050;
    std::uint64_t fed = 0;
    while (fed < kCardRate / 4) {
        const std::size_t n = std::min<std::uint64_t>(1024, kCardRate / 4 - fed);
        const auto piece = sine(kCardRate, n, fed);
        track.sampled(pc::kSecond / 2 + fed * pc::kSecond / kCardRate, piece.data(), n, kCardRate);
        fed += n;
    }
    // A second run after a gap, at another rate: 0.1 s from 1.0 s.
    const auto late = sine(11025, 1102);
    track.sampled(pc::kSecond, late.data(), 1102, 11025);
    track.flush();
    EXPECT_EQ(track.first_sample_time(), pc::kSecond / 2);

    const std::vector<float> out = take(track, kTrackRate * 3 / 2);
    EXPECT_EQ(track.position(), kTrackRate * 3u / 2);
    EXPECT_EQ(peak(out, 0, 23990), 0.0);                   // before 0.5 s
    EXPECT_GT(peak(out, 24100, 35900), 0.45);              // 0.5 .. 0.75 s
    EXPECT_LT(peak(out, 36100, 47900), 0.01);              // the gap
    EXPECT_GT(peak(out, 48100, 52600), 0.45);              // 1.0 .. 1.1 s
    EXPECT_EQ(peak(out, 52900, kTrackRate * 3 / 2), 0.0);  // nothing after
    // The continuous run is one sine without seams: count its zero crossings.
    int crossings = 0;
    for (std::size_t i = 24200; i < 35800; ++i) {
        crossings += (out[2 * i] < 0) != (out[2 * i + 2] < 0);
    }
    EXPECT_NEAR(crossings, 2 * 1000 * 11600 / 48000, 2);
}

TEST(SoundTrack, TakingPastTheSoundGivesSilenceAndLateFramesAreDropped) {
    host::SoundTrack track(kTrackRate);
    const std::vector<float> none = take(track, 4800);  // 0 .. 0.1 s, nothing sampled
    EXPECT_EQ(peak(none, 0, 4800), 0.0);
    // 0.2 s of sound from 0.05 s: the first half of it was handed out already.
    const auto tone = sine(kTrackRate, 9600);
    track.sampled(pc::kSecond / 20, tone.data(), 9600, kTrackRate);
    track.flush();
    const std::vector<float> out = take(track, 9600);  // 0.1 .. 0.3 s
    EXPECT_GT(peak(out, 0, 7000), 0.45);
    EXPECT_EQ(peak(out, 7300, 9600), 0.0);
    // The tone continues where it stood at 0.1 s: frame 4800 of the run.
    EXPECT_NEAR(out[200], tone[2 * (2400 + 100)], 0.02);
}

}  // namespace
