// End-to-end runs with real sound: the Sound Blaster driver on the virtual card, whose line
// input plays an audio file, headless on virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 16-bit mono WAV file: a 440 Hz tone whose loudness swells and falls once a second.
std::string tone_wav(int seconds) {
    constexpr int kRate = 22050;
    const std::uint32_t samples = kRate * seconds;
    std::string out = "RIFF";
    put_le(out, 36 + samples * 2, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, kRate, 4);
    put_le(out, kRate * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double loudness = 0.2 + 0.7 * std::fabs(std::sin(3.14159265 * t));
        const auto value =
            static_cast<std::int16_t>(28000 * loudness * std::sin(2 * 3.14159265 * 440 * t));
        put_le(out, static_cast<std::uint16_t>(value), 2);
    }
    return out;
}

int distinct_bytes(const std::string& data) {
    bool seen[256] = {};
    int count = 0;
    for (const char c : data) {
        if (!seen[static_cast<std::uint8_t>(c)]) {
            seen[static_cast<std::uint8_t>(c)] = true;
            ++count;
        }
    }
    return count;
}

const char kCommon[] = "-L --headless --epoch=5 --no-vesa --quit-after=9 --fps=5 --record=out.y4m ";

TEST(SoundEndToEnd, ToneFileIsDrawnAndRunsRepeat) {
    TempDirectory directory;
    directory.write("a/tone.wav", tone_wav(10));
    directory.write("b/tone.wav", tone_wav(10));
    const std::string arguments = std::string(kCommon) + "--line=file:tone.wav";
    const RunResult first = run_morvane(directory.str() + "/a", arguments);
    const RunResult second = run_morvane(directory.str() + "/b", arguments);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_EQ(second.exit_code, 0);
    const std::string video = directory.read("a/out.y4m");
    ASSERT_GT(video.size(), 100000u);
    EXPECT_TRUE(video == directory.read("b/out.y4m")) << "two runs with the same input differ";
    // The last frames show a lively picture, not a black screen.
    EXPECT_GT(distinct_bytes(video.substr(video.size() - 300000)), 20);
}

TEST(SoundEndToEnd, SilenceDiffersFromTheTone) {
    TempDirectory directory;
    directory.write("tone/tone.wav", tone_wav(10));
    const RunResult tone =
        run_morvane(directory.str() + "/tone", std::string(kCommon) + "--line=file:tone.wav");
    const RunResult silence =
        run_morvane(directory.str() + "/silence", std::string(kCommon) + "--line=silence");
    ASSERT_EQ(tone.exit_code, 0);
    ASSERT_EQ(silence.exit_code, 0);
    const std::string tone_video = directory.read("tone/out.y4m");
    const std::string silent_video = directory.read("silence/out.y4m");
    ASSERT_EQ(tone_video.size(), silent_video.size());
    EXPECT_NE(tone_video, silent_video);
}

}  // namespace
