/*
 * Tests the pieces that bring audio to a card's rate. Resampler pulls frames from a ToneSource
 * through its callback, and its output is measured for frequency, level and repeatability.
 * FrameRing is checked across its wrap and when full. FileSource plays a WAV written with
 * libsndfile at a requested rate.
 */
#include "host/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "host/audio_sources.h"
#include "support/temp_directory.h"

#include <sndfile.h>

namespace {

struct ToneStats {
    int rising_crossings = 0;
    float peak = 0.0f;
};

// Counts rising zero crossings of the left channel after skipping `settle` frames.
ToneStats measure(const std::vector<float>& frames, std::size_t settle) {
    ToneStats stats;
    // Starting at settle+1 makes the first comparison between frames settle and settle+1. Only the
    // left channel is measured.
    for (std::size_t n = settle + 1; n < frames.size() / 2; ++n) {
        if (frames[2 * (n - 1)] < 0.0f && frames[2 * n] >= 0.0f) {
            ++stats.rising_crossings;
        }
        stats.peak = std::max(stats.peak, std::fabs(frames[2 * n]));
    }
    return stats;
}

TEST(Resampler, ToneAt48kHzKeepsFrequencyAndAmplitudeAt11025Hz) {
    host::ToneSource tone(1000);
    host::Resampler resampler(
        [&tone](float* out, std::size_t frames) { tone.read(out, frames, 48000); });
    // Two seconds in uneven pieces, as a card reads blocks.
    std::vector<float> out(11025 * 2 * 2);
    std::size_t done = 0;
    // Piece sizes run 37, 260, 821, 748 and so on (times 7 mod 1000, plus 1), so reads end at
    // uneven points.
    for (std::size_t piece = 37; done < out.size() / 2; piece = piece * 7 % 1000 + 1) {
        const std::size_t n = std::min(piece, out.size() / 2 - done);
        resampler.read(out.data() + done * 2, n, 48000, 11025);
        done += n;
    }
    // Skipping the first second leaves out any start-up effect. A 1000 Hz tone then has 1000
    // rising crossings.
    const ToneStats stats = measure(out, 11025);  // the second second
    EXPECT_NEAR(stats.rising_crossings, 1000, 1);
    EXPECT_NEAR(stats.peak, 0.5f, 0.01f);
}

TEST(Resampler, ToneAboveTheNewNyquistFrequencyIsRemoved) {
    host::ToneSource tone(9000);
    host::Resampler resampler(
        [&tone](float* out, std::size_t frames) { tone.read(out, frames, 48000); });
    std::vector<float> out(11025 * 2);
    // 9000 Hz lies above 11025/2 = 5512.5 Hz, so it must be removed rather than fold back as a
    // lower tone.
    resampler.read(out.data(), out.size() / 2, 48000, 11025);
    EXPECT_LT(measure(out, 2000).peak, 0.01f);
}

TEST(Resampler, SameInputGivesTheSameOutput) {
    auto run = [] {
        host::ToneSource tone(440);
        host::Resampler resampler(
            [&tone](float* out, std::size_t frames) { tone.read(out, frames, 44100); });
        std::vector<float> out(8000 * 2);
        resampler.read(out.data(), 3000, 44100, 22050);
        // The second read continues at float 6000, which is frame 3000. Both runs fill the same
        // 8000 frames in the same two calls.
        resampler.read(out.data() + 6000, 5000, 44100, 22050);
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST(FrameRing, KeepsOrderAcrossTheWrapAndRefusesOverflow) {
    host::FrameRing ring(4);
    const float in[] = {1, -1, 2, -2, 3, -3};
    // Capacity is 4 stereo frames. Three are written and two read, leaving (3,-3). Three more fill
    // the ring and wrap past its end, so a fourth is refused. drop(1) then removes the oldest,
    // (3,-3).
    EXPECT_EQ(ring.write(in, 3), 3u);
    float out[8] = {};
    EXPECT_EQ(ring.read(out, 2), 2u);
    EXPECT_EQ(ring.write(in, 3), 3u);
    EXPECT_EQ(ring.write(in, 1), 0u);  // full
    ring.drop(1);
    EXPECT_EQ(ring.available(), 3u);
    EXPECT_EQ(ring.read(out, 4), 3u);
    const float expected[] = {1, -1, 2, -2, 3, -3};  // the dropped 3 was the oldest
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
    }
}

TEST(FileSource, PlaysTheFileAtTheRequestedRateThenSilence) {
    TempDirectory dir;
    const std::string path = (dir.path() / "tone.wav").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // One second of a 1 kHz mono tone at 44100 Hz, amplitude 0.5, as 16-bit PCM.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(44100);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        samples[n] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * n / 44100));
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);

    std::string error;
    auto source = host::FileSource::open(path, nullptr, error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_EQ(source->file_rate(), 44100u);
    std::vector<float> out(11025 * 2);
    source->read(out.data(), 11025, 11025);
    const ToneStats stats = measure(out, 100);
    // 11025 frames at 11025 Hz cover the file's whole second. Counting from frame 101 leaves
    // 1000*(11025-101)/11025, about 990, crossings.
    EXPECT_NEAR(stats.rising_crossings, 1000 * (11025 - 101) / 11025, 2);
    EXPECT_NEAR(stats.peak, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(out[2 * 5000], out[2 * 5000 + 1]);  // mono on both channels
    // Filling with 1.0 shows whether a read past the end writes silence into every frame.
    out.assign(1000 * 2, 1.0f);
    source->read(out.data(), 1000, 11025);
    EXPECT_LT(measure(out, 100).peak, 1e-6f);

    EXPECT_EQ(host::FileSource::open((dir.path() / "missing.wav").string(), nullptr, error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
