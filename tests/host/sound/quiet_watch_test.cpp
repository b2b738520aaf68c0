// Quiet music: sound that clearly arrives but that Morvane mostly takes for silence.
#include "host/sound/quiet_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 22050;
constexpr int kSilenceLevel = 4;  // Morvane's default

// Feeds `seconds` of a 440 Hz sine of `amplitude` in 100 ms reads; counts suggestions.
int suggestions(host::QuietWatch& watch, float amplitude, double seconds) {
    // A block is 100 ms: 2205 stereo frames at 22050 Hz.
    std::vector<float> block(kRate / 10 * 2);
    int said = 0;
    // The phase is static, so a second call continues the sine from where the first left off, with
    // no jump between a loud stretch and a quiet one.
    static std::uint64_t phase = 0;
    for (double t = 0; t < seconds; t += 0.1) {
        for (std::size_t f = 0; f < block.size() / 2; ++f, ++phase) {
            const float v =
                amplitude * static_cast<float>(std::sin(2 * M_PI * 440 * phase / kRate));
            block[2 * f] = block[2 * f + 1] = v;
        }
        // heard() takes the silence level it judges against and returns true on the read where it
        // makes its suggestion.
        said += watch.heard(block.data(), block.size() / 2, kRate, kSilenceLevel) ? 1 : 0;
    }
    return said;
}

// Amplitude 0.01 is -40 dB and 0.3 is about -10 dB. The 10.5 s and 9.5 s cases place the judged
// time near ten seconds. The 60 s case shows the suggestion is made once, not once per stretch.
TEST(QuietWatch, SuggestsOnceWhenArrivingSoundMostlyCountsAsSilence) {
    const struct {
        const char* what;
        float amplitude;
        double seconds;
        int said;
    } cases[] = {
        {"-40 dB music: drawn as silence", 0.01f, 10.5, 1},
        {"the same, heard for less than the judged time", 0.01f, 9.5, 0},
        {"-10 dB music is drawn", 0.3f, 30, 0},
        {"digital silence is no music", 0.0f, 30, 0},
        {"-56 dB hiss: nothing arrives that a level would lift", 0.0015f, 30, 0},
        {"said once in a long quiet run", 0.01f, 60, 1},
    };
    // Each case starts from a new watch, so no earlier case counts towards it.
    for (const auto& c : cases) {
        host::QuietWatch watch;
        EXPECT_EQ(suggestions(watch, c.amplitude, c.seconds), c.said) << c.what;
    }
}

TEST(QuietWatch, NamesThePeakOfTheQuietStretch) {
    host::QuietWatch watch;
    ASSERT_EQ(suggestions(watch, 0.01f, 10.5), 1);
    // A sine of amplitude 0.01 peaks at 20 × log10(0.01) = -40 dB.
    EXPECT_NEAR(watch.peak_db(), -40.0, 0.5);
}

TEST(QuietWatch, QuietAfterLoudIsJudgedOnItsOwnStretch) {
    host::QuietWatch watch;
    EXPECT_EQ(suggestions(watch, 0.3f, 10.05), 0);
    // The 10.05 s of loud sound before the quiet stretch neither triggers a suggestion nor
    // prevents one. The quiet stretch is timed from where it begins.
    EXPECT_EQ(suggestions(watch, 0.01f, 10.05), 1);
}

}  // namespace
