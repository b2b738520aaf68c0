#include "host/sound/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/sound/audio_sources.h"
#include "host/sound/song_speakers.h"
#include "pc/machine/clock.h"
#include "support/temp_directory.h"

#include <sndfile.h>

namespace {

// Writes `samples` as a mono WAV file at `rate` (`format`: the sample encoding); false when
// the file cannot be written.
bool write_mono_wav(const std::string& path, int rate, const std::vector<float>& samples,
                    int format = SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto frames = static_cast<sf_count_t>(samples.size());
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

struct ToneStats {
    int rising_crossings = 0;
    float peak = 0.0f;
};

// Counts rising zero crossings of the left channel after skipping `settle` frames.
ToneStats measure(const std::vector<float>& frames, std::size_t settle) {
    ToneStats stats;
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
    for (std::size_t piece = 37; done < out.size() / 2; piece = piece * 7 % 1000 + 1) {
        const std::size_t n = std::min(piece, out.size() / 2 - done);
        resampler.read(out.data() + done * 2, n, 48000, 11025);
        done += n;
    }
    const ToneStats stats = measure(out, 11025);  // the second second
    EXPECT_NEAR(stats.rising_crossings, 1000, 1);
    EXPECT_NEAR(stats.peak, 0.5f, 0.01f);
}

TEST(Resampler, ToneAboveTheNewNyquistFrequencyIsRemoved) {
    host::ToneSource tone(9000);
    host::Resampler resampler(
        [&tone](float* out, std::size_t frames) { tone.read(out, frames, 48000); });
    std::vector<float> out(11025 * 2);
    resampler.read(out.data(), out.size() / 2, 48000, 11025);
    EXPECT_LT(measure(out, 2000).peak, 0.01f);
}

// The output depends on the input and the rates alone, not on how the card splits its reads.
TEST(Resampler, SameInputGivesTheSameOutputHoweverTheReadsAreSplit) {
    auto run = [](std::size_t piece) {
        host::ToneSource tone(440);
        host::Resampler resampler(
            [&tone](float* out, std::size_t frames) { tone.read(out, frames, 44100); });
        std::vector<float> out(8000 * 2);
        for (std::size_t done = 0; done < 8000; done += piece) {
            resampler.read(out.data() + done * 2, std::min<std::size_t>(piece, 8000 - done), 44100,
                           22050);
        }
        return out;
    };
    const std::vector<float> whole = run(8000);
    EXPECT_EQ(run(8000), whole);
    EXPECT_EQ(run(1), whole);
    EXPECT_EQ(run(3000), whole);
}

// After reset() (a seek) the output comes from the input pulled after it alone, as from a
// new converter: neither what was pulled before and not yet used nor the history of either
// channel is heard.
TEST(Resampler, ResetDropsTheInputPulledBeforeIt) {
    const struct {
        std::uint32_t input_rate, output_rate;
        std::size_t frames_before;
    } cases[] = {{11025, 44100, 5},
                 {48000, 44100, 1},
                 {48000, 11025, 2},
                 {22050, 48000, 3},
                 {44100, 22050, 1}};
    for (const auto& c : cases) {
        // Left and right differ, before and after the seek.
        auto source = [](bool after_seek) {
            return [after_seek, n = 0](float* out, std::size_t frames) mutable {
                for (std::size_t i = 0; i < frames; ++i, ++n) {
                    out[2 * i] = after_seek ? 0.3f * std::sin(0.05f * n) : 0.9f;
                    out[2 * i + 1] = after_seek ? -0.2f * std::cos(0.03f * n) : -0.7f;
                }
            };
        };
        bool seeked = false;
        auto before = source(false);
        auto after = source(true);
        host::Resampler resampler([&](float* out, std::size_t frames) {
            seeked ? after(out, frames) : before(out, frames);
        });
        std::vector<float> out(c.frames_before * 2);
        resampler.read(out.data(), c.frames_before, c.input_rate, c.output_rate);
        resampler.reset();
        seeked = true;
        std::vector<float> heard(400 * 2);
        resampler.read(heard.data(), 400, c.input_rate, c.output_rate);

        auto fresh_source = source(true);
        host::Resampler fresh(fresh_source);
        std::vector<float> expected(400 * 2);
        fresh.read(expected.data(), 400, c.input_rate, c.output_rate);
        EXPECT_EQ(heard, expected) << c.input_rate << " -> " << c.output_rate;
    }
}

// The card's rate changes under a running input (rate keys, stereo key, level rate) while
// the card reads one frame at a time: whatever the moment of the change, the input the new
// rate needs is still there and the tone carries on.
TEST(Resampler, RateChangesWhileReadingOneFrameAtATimeKeepTheTone) {
    host::ToneSource tone(200);
    host::Resampler resampler(
        [&tone](float* out, std::size_t frames) { tone.read(out, frames, 96000); });
    float frame[2];
    // Quick alternation, so that changes fall at every point of the input's history.
    for (int cycle = 0; cycle < 300; ++cycle) {
        const int fast_frames = 5 + cycle * 37 % 90;
        for (const auto& [rate, frames] : {std::pair{22727u, fast_frames}, std::pair{4000u, 13}}) {
            for (int n = 0; n < frames; ++n) {
                resampler.read(frame, 1, 96000, rate);
                ASSERT_LE(std::fabs(frame[0]), 0.55f) << cycle;
                ASSERT_LE(std::fabs(frame[1]), 0.55f) << cycle;
            }
        }
    }
    // Longer stretches: after a tenth of a second at the new rate, the tone and nothing else.
    for (const std::uint32_t rate : {4000u, 45454u, 11025u, 4000u}) {
        const std::size_t frames = rate;
        std::vector<float> out(frames * 2);
        for (std::size_t n = 0; n < frames; ++n) {
            resampler.read(out.data() + 2 * n, 1, 96000, rate);
        }
        const ToneStats stats = measure(out, rate / 10);
        EXPECT_NEAR(stats.rising_crossings, 180, 2) << rate;
        EXPECT_NEAR(stats.peak, 0.5f, 0.02f) << rate;
    }
}

// A file is heard without the converter's lag and without losing or repeating frames when
// the card's rate changes: a slow ramp comes out where the frames heard so far say.
TEST(FileSource, HeardWithoutALagAcrossRateChanges) {
    TempDirectory dir;
    const std::string path = (dir.path() / "ramp.wav").string();
    constexpr int kRate = 44100, kFrames = 10 * kRate;
    const auto ramp = [](double frame) { return static_cast<float>(frame / kFrames); };
    std::vector<float> samples(kFrames);
    for (int n = 0; n < kFrames; ++n)
        samples[static_cast<std::size_t>(n)] = ramp(n);
    ASSERT_TRUE(write_mono_wav(path, kRate, samples));

    std::string error;
    auto source = host::FileSource::open(path, nullptr, error);
    ASSERT_NE(source, nullptr) << error;
    double heard = 0.0;  // file frames the card has heard
    std::vector<float> out(2 * 4000);
    for (const std::uint32_t rate : {45454u, 22050u, 11025u, 48000u, 8000u}) {
        for (const std::size_t frames : {7u, 256u, 1000u, 3u}) {
            source->read(out.data(), frames, rate);
            const double last = heard + static_cast<double>(frames - 1) * kRate / rate;
            EXPECT_NEAR(out[2 * (frames - 1)], ramp(last), ramp(kRate / 1000.0))
                << rate << " Hz, " << frames << " frames";
            heard += static_cast<double>(frames) * kRate / rate;
        }
    }
}

// The file keeps pace with the machine clock: what the card did not listen to is skipped,
// within the block read from the file and beyond it.
TEST(FileSource, SkipsWhatTheCardMissed) {
    TempDirectory dir;
    const std::string path = (dir.path() / "ramp.wav").string();
    constexpr int kRate = 8000, kFrames = 10 * kRate;
    auto ramp = [](double frame) { return static_cast<float>(-1.0 + 2.0 * frame / kFrames); };
    std::vector<float> samples(kFrames);
    for (int n = 0; n < kFrames; ++n) {
        samples[static_cast<std::size_t>(n)] = ramp(n);
    }
    ASSERT_TRUE(write_mono_wav(path, kRate, samples));

    pc::VirtualClock clock(pc::kMicrosecond);
    std::string error;
    auto source = host::FileSource::open(path, &clock, error);
    ASSERT_NE(source, nullptr) << error;
    std::vector<float> out(200 * 2);
    source->read(out.data(), 200, kRate);
    EXPECT_NEAR(out[2 * 199], ramp(199), 1e-3);
    // Two seconds unheard (inside the first block), then six (past it).
    for (const int second : {2, 8}) {
        clock.wait_until(second * pc::kSecond);
        source->read(out.data(), 200, kRate);
        // Once the filter has filled again, the file is where the clock says.
        EXPECT_NEAR(out[2 * 199], ramp(second * kRate - 1), 2e-3) << second;
        EXPECT_FLOAT_EQ(out[2 * 199], out[2 * 199 + 1]);
    }
}

TEST(FileSource, PlaysTheFileAtTheRequestedRateThenSilence) {
    TempDirectory dir;
    const std::string path = (dir.path() / "tone.wav").string();
    std::vector<float> samples(44100);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        samples[n] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * n / 44100));
    }
    ASSERT_TRUE(write_mono_wav(path, 44100, samples, SF_FORMAT_PCM_16));

    std::string error;
    auto source = host::FileSource::open(path, nullptr, error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_EQ(source->file_rate(), 44100u);
    std::vector<float> out(11025 * 2);
    source->read(out.data(), 11025, 11025);
    const ToneStats stats = measure(out, 100);
    EXPECT_NEAR(stats.rising_crossings, 1000 * (11025 - 101) / 11025, 2);
    EXPECT_NEAR(stats.peak, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(out[2 * 5000], out[2 * 5000 + 1]);  // mono on both channels
    out.assign(1000 * 2, 1.0f);
    source->read(out.data(), 1000, 11025);
    EXPECT_LT(measure(out, 100).peak, 1e-6f);

    EXPECT_EQ(host::FileSource::open((dir.path() / "missing.wav").string(), nullptr, error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

// What the card hears of a file input goes to the speakers once, in order: the run-in the
// conversion reads again after a change of the card's rate is not played twice, and what
// the card skips is not played.
TEST(FileSource, HandsEachFileFrameToTheSpeakersOnce) {
    TempDirectory dir;
    const std::string path = (dir.path() / "ramp.wav").string();
    constexpr int kRate = 44100, kFrames = 4 * kRate;
    std::vector<float> samples(kFrames);
    for (int n = 0; n < kFrames; ++n)
        samples[static_cast<std::size_t>(n)] = static_cast<float>(n) / kFrames;
    ASSERT_TRUE(write_mono_wav(path, kRate, samples));

    struct Collected : host::SongSink {
        std::vector<float> left;
        std::uint32_t rate = 0;
        void song(const float* frames, std::size_t count, std::uint32_t at) override {
            for (std::size_t i = 0; i < count; ++i)
                left.push_back(frames[2 * i]);
            rate = at;
        }
    } speakers;
    std::string error;
    auto source = host::FileSource::open(path, nullptr, error);
    ASSERT_NE(source, nullptr) << error;
    source->set_song_sink(&speakers);
    std::vector<float> out(2 * 4000);
    for (const std::uint32_t rate : {22050u, 11025u, 48000u, 8000u}) {
        for (const std::size_t frames : {7u, 256u, 4000u, 3u}) {
            source->read(out.data(), frames, rate);
        }
    }
    EXPECT_EQ(speakers.rate, static_cast<std::uint32_t>(kRate));
    ASSERT_GT(speakers.left.size(), 10'000u);
    for (std::size_t i = 0; i < speakers.left.size(); ++i) {
        ASSERT_FLOAT_EQ(speakers.left[i], static_cast<float>(i) / kFrames) << i;
    }
    // An input the card skips (muted, or not the one chosen) is not played either.
    const std::size_t before = speakers.left.size();
    source->skip(out.data(), 4000, 8000);
    EXPECT_EQ(speakers.left.size(), before);
    source->read(out.data(), 4000, 8000);
    ASSERT_GT(speakers.left.size(), before);
    // The file went on by the 22,050 frames skipped (less what was converted ahead).
    EXPECT_GT((speakers.left[before] - speakers.left[before - 1]) * kFrames, 20'000.0f);
}

}  // namespace
