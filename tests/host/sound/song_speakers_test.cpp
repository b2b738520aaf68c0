// A song file's frames on their way to the speakers.
#include "host/sound/song_speakers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the speakers and keeps every interleaved left/right sample it is handed, so a test
// can compare them with what went in.
struct Speakers : host::SpeakerSink {
    std::vector<float> heard;
    void play(const float* frames, std::size_t count) override {
        // `count` is in frames, so twice as many floats are copied.
        heard.insert(heard.end(), frames, frames + count * 2);
    }
};

// Builds an interleaved stereo buffer: constant(2, 1, -1) gives {1, -1, 1, -1}.
std::vector<float> constant(std::size_t frames, float left, float right) {
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] = left;
        out[2 * i + 1] = right;
    }
    return out;
}

TEST(SongSpeakers, AtTheSpeakersRateTheFramesPassAsTheyAre) {
    Speakers speakers;
    host::SongSpeakers song(speakers);
    const std::vector<float> tune = constant(300, 0.25f, -0.25f);
    song.song(tune.data(), 300, 44100);
    EXPECT_EQ(speakers.heard, tune);
}

// At 48000 Hz each call passes 960 frames, a fiftieth of a second; fifty calls must come out as
// exactly 44100 frames, 88200 floats.
TEST(SongSpeakers, OtherRatesAreConvertedWithoutLosingTime) {
    for (const std::uint32_t rate : {48000u, 22050u, 96000u}) {
        Speakers speakers;
        host::SongSpeakers song(speakers);
        const std::vector<float> tune = constant(rate / 50, 0.5f, -0.5f);
        for (int i = 0; i < 50; ++i) {
            song.song(tune.data(), rate / 50, rate);  // one second in all
        }
        EXPECT_EQ(speakers.heard.size(), 2u * 44100) << rate;
        // Past the conversion's run-in the level comes through.
        EXPECT_NEAR(speakers.heard[2 * 22050], 0.5f, 0.01f) << rate;
        EXPECT_NEAR(speakers.heard[2 * 22050 + 1], -0.5f, 0.01f) << rate;
    }
}

}  // namespace
