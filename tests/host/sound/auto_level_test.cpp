// The automatic input level: a quiet song brought to the target loudness, and no sample
// past full scale whatever comes.
#include "host/sound/auto_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/program/host_options.h"
#include "host/sound/audio_inputs.h"
#include "support/tone_file.h"

namespace {

constexpr std::uint32_t kRate = 44100;

std::vector<float> stereo(const std::vector<float>& mono) {
    std::vector<float> both(2 * mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        both[2 * i] = both[2 * i + 1] = mono[i];
    }
    return both;
}

// Runs `signal` through a level in reads of `block` frames, as the card asks for it.
std::vector<float> levelled(std::vector<float> signal, std::size_t block) {
    host::AutoLevel level;
    for (std::size_t at = 0; at < signal.size() / 2; at += block) {
        level.process(signal.data() + 2 * at, std::min(block, signal.size() / 2 - at), kRate);
    }
    return signal;
}

double rms(const std::vector<float>& stereo_signal, double from_second, double to_second) {
    const auto first = static_cast<std::size_t>(from_second * kRate) * 2;
    const auto last = static_cast<std::size_t>(to_second * kRate) * 2;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        sum += static_cast<double>(stereo_signal[i]) * stereo_signal[i];
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

float peak(const std::vector<float>& signal) {
    float most = 0.0f;
    for (const float sample : signal) {
        most = std::max(most, std::fabs(sample));
    }
    return most;
}

TEST(AutoLevel, QuietSongReachesTheTargetWithoutClipping) {
    const std::vector<float> quiet = stereo(song_like(kRate, 20, -26.0));
    for (const std::size_t block : {std::size_t{64}, std::size_t{1024}, std::size_t{32768}}) {
        const std::vector<float> out = levelled(quiet, block);
        // Within 3 dB of the target once the level has settled, 12 dB up from the input.
        for (double second = 6.0; second < 20.0; second += 2.0) {
            const double level = rms(out, second, second + 2.0);
            EXPECT_GT(level, host::AutoLevel::kTargetRms / 1.41) << block << " at " << second;
            EXPECT_LT(level, host::AutoLevel::kTargetRms * 1.41) << block << " at " << second;
        }
        EXPECT_LE(peak(out), host::AutoLevel::kCeiling) << block;
    }
}

// A long quiet stretch raises the gain; the loud burst after it still stays below full
// scale from its first sample, and the level falls back to the target.
TEST(AutoLevel, SuddenLoudSoundIsHeldBelowFullScale) {
    std::vector<float> signal = song_like(kRate, 16, -45.0);
    const std::vector<float> loud = song_like(kRate, 16, -3.0);
    std::copy(loud.begin() + 8 * kRate, loud.end(), signal.begin() + 8 * kRate);
    const std::vector<float> out = levelled(stereo(signal), 512);
    EXPECT_LE(peak(out), host::AutoLevel::kCeiling);
    EXPECT_LT(rms(out, 14.0, 16.0), host::AutoLevel::kTargetRms * 1.41);
    EXPECT_GT(rms(out, 4.0, 8.0), 0.07);  // the quiet part was raised by some 22 dB
}

// The ceiling is exact, not within a rounding step: loud blocks of every peak from just
// over it to far over it, each met by a fresh level, leave no sample above 0.95.
TEST(AutoLevel, TheCeilingHoldsToTheLastBit) {
    float loudest = 0.0f;
    for (float sample = 0.9501f; sample < 8.0f; sample *= 1.0007f) {
        std::vector<float> block(2 * 441, sample);
        block[1] = -sample;
        host::AutoLevel level;
        level.process(block.data(), 441, kRate);
        loudest = std::max(loudest, peak(block));
    }
    EXPECT_LE(loudest, host::AutoLevel::kCeiling);
    EXPECT_GT(loudest, host::AutoLevel::kCeiling * 0.999f);  // limited, not silenced
}

// Silence stays silence; what no sound can measure, and broken samples, come out as zeros.
TEST(AutoLevel, SilenceAndBrokenSamples) {
    std::vector<float> signal(2 * kRate, 0.0f);
    signal[100] = std::nanf("");
    signal[101] = INFINITY;
    const std::vector<float> out = levelled(signal, 441);
    EXPECT_EQ(peak(out), 0.0f);
    host::AutoLevel level;
    level.process(signal.data(), kRate, kRate);
    EXPECT_EQ(level.gain(), 1.0f);
}

}  // namespace

// A render from the first picture holds its inputs silent until then; with the automatic
// level the card must hear the held input, not the source under it.
TEST(AutoLevelInputs, AHeldInputStaysSilentThroughTheLevel) {
    host::HostOptions options;
    options.headless = true;
    options.line = "tone:440";
    options.auto_level = true;
    host::AudioInputs inputs;
    std::string error;
    ASSERT_TRUE(inputs.open(options, nullptr, error)) << error;
    inputs.hold();
    pc::AnalogueInputs card;
    inputs.connect(card);
    ASSERT_NE(card.line, nullptr);
    std::vector<float> heard(2 * 4410, 1.0f);
    card.line->read(heard.data(), heard.size() / 2, kRate);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](float s) { return s == 0.0f; }));
    inputs.release_hold();
    card.line->read(heard.data(), heard.size() / 2, kRate);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float s) { return s != 0.0f; }));
}
