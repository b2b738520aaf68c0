// Audio files laid out as a disc, and the CD audio's road to the card and the speakers.
#include "host/disc/file_disc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <cmath>
#include <vector>

#include "host/disc/cd_audio_path.h"
#include "host/disc/disc_sources.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

// A value that tells frame and channel apart exactly in 16 bits.
double marker(std::uint32_t frame, int channel) {
    return (static_cast<double>(frame % 1000) - 500.0 + 0.25 * channel) / 1024.0;
}

double as_16_bit(double value) {
    return std::lround(value * 32767) / 32768.0;
}

class FileDiscTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    std::unique_ptr<host::FileDisc> open(const std::vector<host::DiscFile>& files) {
        return host::FileDisc::open(files, error_);
    }
    std::vector<float> read(host::FileDisc& disc, std::uint64_t position, std::size_t frames) {
        std::vector<float> out(frames * 2, 99.0f);
        disc.read_audio(position, out.data(), frames);
        return out;
    }
    TempDirectory dir_;
    std::string error_;
};

TEST_F(FileDiscTest, TracksFollowEachOtherRoundedUpToWholeSectors) {
    // 1 s at 44.1 kHz: 75 sectors. 1.5 s mono at 22.05 kHz: 112.5, so 113. 10 ms at 48 kHz:
    // 441 frames, one sector.
    dir_.write("a.wav", make_wav(44100, 2, 44100, marker));
    dir_.write("b.wav", tone_wav(22050, 1, 1.5, 441.0));
    dir_.write("c.wav", tone_wav(48000, 2, 0.01, 1000.0));
    auto disc = open({{path("a.wav")}, {path("b.wav")}, {path("c.wav")}});
    ASSERT_NE(disc, nullptr) << error_;
    ASSERT_EQ(disc->track_count(), 3);
    EXPECT_EQ(disc->track_start(1), 150u);
    EXPECT_EQ(disc->track_start(2), 225u);
    EXPECT_EQ(disc->track_start(3), 338u);
    EXPECT_EQ(disc->lead_out(), 339u);

    // Track 1 plays the file's samples as they are, from 00:02.00 on.
    const std::vector<float> start = read(*disc, 150 * 588, 3000);
    for (std::uint32_t f = 0; f < 3000; f += 7) {
        ASSERT_NEAR(start[2 * f], as_16_bit(marker(f, 0)), 1e-6) << f;
        ASSERT_NEAR(start[2 * f + 1], as_16_bit(marker(f, 1)), 1e-6) << f;
    }
    // Reads that jump back and forth land on the same samples.
    const std::vector<float> later = read(*disc, 150 * 588 + 40000, 10);
    EXPECT_NEAR(later[0], as_16_bit(marker(40000, 0)), 1e-6);
    EXPECT_EQ(read(*disc, 150 * 588 + 1234, 1)[1], start[2 * 1234 + 1]);

    // Track 2 is mono made stereo, converted to 44.1 kHz; its last sector ends in silence.
    const std::vector<float> two = read(*disc, 225 * 588 + 22050, 2000);
    float peak = 0;
    for (std::size_t f = 0; f < 2000; ++f) {
        ASSERT_EQ(two[2 * f], two[2 * f + 1]);
        peak = std::max(peak, std::fabs(two[2 * f]));
    }
    EXPECT_NEAR(peak, 0.7, 0.02);
    const std::uint64_t end_of_b = 225 * 588 + 66150;
    for (const float v : read(*disc, end_of_b + 100, 338 * 588 - end_of_b - 100))
        ASSERT_EQ(v, 0.0f);
    // Before track 1 and after the lead-out: silence.
    for (const float v : read(*disc, 0, 100))
        ASSERT_EQ(v, 0.0f);
    for (const float v : read(*disc, 339 * 588, 100))
        ASSERT_EQ(v, 0.0f);
}

TEST_F(FileDiscTest, CueSheetTracksInsideOneRawImage) {
    // Headerless 16-bit stereo: 3 s of frames; tracks at 0.5 s (the audio before it is not
    // on the disc) and at 2 s.
    std::string raw;
    for (std::uint32_t f = 0; f < 3 * 44100; ++f) {
        for (int c = 0; c < 2; ++c) {
            const auto v = static_cast<std::int16_t>(std::lround(marker(f, c) * 32767));
            raw += static_cast<char>(v & 0xFF);
            raw += static_cast<char>((v >> 8) & 0xFF);
        }
    }
    dir_.write("image.bin", raw);
    dir_.write("image.cue",
               "FILE image.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:37\nTRACK 02 AUDIO\nINDEX 01 "
               "00:02:00\n");
    std::vector<host::DiscFile> files;
    ASSERT_TRUE(host::disc_files(path("image.cue"), {}, files, error_)) << error_;
    auto disc = open(files);
    ASSERT_NE(disc, nullptr) << error_;
    EXPECT_EQ(disc->track_start(1), 150u);
    EXPECT_EQ(disc->track_start(2), 150u + 150 - 37);
    // 3 s less 37 sectors: 188 sectors.
    EXPECT_EQ(disc->lead_out(), 150u + 225 - 37);
    const std::uint32_t skipped = 37 * 588;
    const std::vector<float> first = read(*disc, 150 * 588, 4);
    EXPECT_NEAR(first[0], as_16_bit(marker(skipped, 0)), 1e-6);
    EXPECT_NEAR(first[3], as_16_bit(marker(skipped + 1, 1)), 1e-6);
}

TEST_F(FileDiscTest, FilesThatCannotBeDecodedAreNamed) {
    dir_.write("good.wav", tone_wav(44100, 2, 0.1, 440.0));
    dir_.write("bad.flac", "fLaC but not really");
    dir_.write("empty.wav", make_wav(44100, 2, 0, marker));
    EXPECT_EQ(open({{path("good.wav")}, {path("bad.flac")}}), nullptr);
    EXPECT_EQ(error_.rfind(path("bad.flac") + ": cannot be decoded", 0), 0u) << error_;
    EXPECT_EQ(open({{path("missing.ogg")}}), nullptr);
    EXPECT_EQ(error_, path("missing.ogg") + ": cannot be opened (No such file or directory)");
    // What is not a regular file is refused before it is opened: a FIFO would block the
    // drive for ever when it is opened again.
    ASSERT_EQ(mkfifo(path("pipe.wav").c_str(), 0600), 0);
    EXPECT_EQ(open({{path("good.wav")}, {path("pipe.wav")}}), nullptr);
    EXPECT_EQ(error_, path("pipe.wav") + ": a FIFO, not a file; a track must be a regular file");
    EXPECT_EQ(open({{dir_.str()}}), nullptr);
    EXPECT_EQ(error_, dir_.str() + ": a directory, not a file; a track must be a regular file");
    EXPECT_EQ(open({{path("empty.wav")}}), nullptr);
    EXPECT_EQ(error_.rfind(path("empty.wav") + ": cannot be decoded", 0), 0u) << error_;
    // A track that starts after its file has ended.
    host::DiscFile late{path("good.wav")};
    late.track_starts = {0, 75};
    EXPECT_EQ(open({late}), nullptr);
    EXPECT_EQ(error_, path("good.wav") + ": track 2 starts after the end of the file");
}

TEST_F(FileDiscTest, AtMost99Tracks) {
    dir_.write("t.wav", tone_wav(44100, 2, 0.05, 440.0));
    std::vector<host::DiscFile> files(99, host::DiscFile{path("t.wav")});
    auto disc = open(files);
    ASSERT_NE(disc, nullptr) << error_;
    EXPECT_EQ(disc->track_count(), 99);
    EXPECT_EQ(disc->track_start(99), 150u + 98 * 4);  // 2205 frames: 4 sectors each
    files.push_back(files.back());
    EXPECT_EQ(open(files), nullptr);
    EXPECT_EQ(error_, "the disc would have 100 tracks; an audio CD holds at most 99");
}

// Gains a test sets, as the card mixer gives them.
class FixedMixer : public pc::SpeakerMixer {
  public:
    void cd_speaker_gains(float& l, float& r) const override {
        l = left;
        r = right;
    }
    float left = 1.0f, right = 1.0f;
};

class RecordingSpeakers : public host::SpeakerSink {
  public:
    void play(const float* frames, std::size_t count) override {
        heard.insert(heard.end(), frames, frames + 2 * count);
    }
    std::vector<float> heard;
};

TEST(CdAudioPath, SpeakersHearTheMixerLevelsOfTheMoment) {
    pc::AnalogueInputs inputs;
    FixedMixer mixer;
    RecordingSpeakers speakers;
    host::CdAudioPath path(inputs, &speakers);
    const float frames[4] = {0.5f, -0.5f, 0.25f, 1.0f};
    path.cd_audio(frames, 2);  // no mixer: as played
    inputs.speaker_mixer = &mixer;
    mixer.left = 0.5f;
    mixer.right = 0.25f;
    path.cd_audio(frames, 2);
    mixer.left = mixer.right = 0.0f;
    path.cd_audio(frames, 1);
    EXPECT_EQ(speakers.heard, (std::vector<float>{0.5f, -0.5f, 0.25f, 1.0f, 0.25f, -0.125f, 0.125f,
                                                  0.25f, 0.0f, -0.0f}));
}

TEST(CdAudioPath, TheCardHearsThePlayInOrderAFixedDelayLater) {
    pc::AnalogueInputs inputs;
    host::CdAudioPath path(inputs, nullptr);
    std::vector<float> played(2 * 3000);
    for (std::size_t i = 0; i < played.size(); ++i)
        played[i] = static_cast<float>(i + 1) / 8192.0f;
    std::vector<float> heard(2 * 4000, -1.0f);
    std::size_t at = 0;
    // The drive plays in steps; the card reads in its own.
    for (std::size_t step = 0; step < 30; ++step) {
        path.cd_audio(played.data() + step * 200, 100);
        path.read(heard.data() + at * 2, 100, 44100);
        at += 100;
    }
    const std::size_t delay = host::CdAudioPath::kCardDelayFrames;
    for (std::size_t f = 0; f < delay; ++f)
        ASSERT_EQ(heard[2 * f], 0.0f) << f;
    for (std::size_t f = delay; f < at; ++f)
        ASSERT_EQ(heard[2 * f + 1], played[2 * (f - delay) + 1]) << f;
    EXPECT_EQ(path.card_backlog(), delay);
}

TEST(CdAudioPath, ACardThatWasNotListeningHearsThePresent) {
    pc::AnalogueInputs inputs;
    host::CdAudioPath path(inputs, nullptr);
    std::vector<float> block(2 * 1000);
    for (int i = 0; i < 20; ++i) {
        std::fill(block.begin(), block.end(), static_cast<float>(i) / 100.0f);
        path.cd_audio(block.data(), 1000);
    }
    std::vector<float> out(2 * 100);
    path.read(out.data(), 100, 44100);
    EXPECT_FLOAT_EQ(out[0], 0.18f);
    EXPECT_EQ(path.card_backlog(), host::CdAudioPath::kCardDelayFrames + 1);
    // A card that never reads finds at most a second waiting.
    for (int i = 0; i < 60; ++i)
        path.cd_audio(block.data(), 1000);
    EXPECT_LE(path.card_backlog(), 44100u);
}

// A drive that stays silent is heard as silence (at any rate, converted or not), and its
// next play reaches the card exactly a delay later, however the card read meanwhile.
TEST(CdAudioPath, AfterASilenceThePlayComesExactlyADelayLater) {
    pc::AnalogueInputs inputs;
    host::CdAudioPath path(inputs, nullptr);
    const std::size_t delay = host::CdAudioPath::kCardDelayFrames;
    std::vector<float> out(2 * 4000, -1.0f);
    for (int i = 0; i < 20; ++i) {
        path.read(out.data(), 300, i % 2 == 0 ? 44100 : 22050);
        ASSERT_EQ(std::count(out.begin(), out.begin() + 600, 0.0f), 600) << "read " << i;
    }
    const std::vector<float> block(2 * 100, 0.5f);
    path.cd_audio(block.data(), 100);
    path.read(out.data(), delay + 150, 44100);
    EXPECT_EQ(out[2 * (delay - 1)], 0.0f);
    EXPECT_EQ(out[2 * delay], 0.5f);
    EXPECT_EQ(out[2 * (delay + 99)], 0.5f);
    EXPECT_EQ(out[2 * (delay + 100)], 0.0f);
}

// Silence from a running drive is heard as silence without converting it; the play after
// it comes when it would have come through the conversion.
TEST(CdAudioPath, SilenceFromARunningDriveKeepsThePlayOnTime) {
    const auto first_loud = [](float quiet) {
        pc::AnalogueInputs inputs;
        host::CdAudioPath path(inputs, nullptr);
        const std::vector<float> silence(2 * 441, quiet), play(2 * 441, 0.5f);
        std::vector<float> out(2 * 221);
        std::size_t heard = 0;
        for (int step = 0; step < 400; ++step) {
            path.cd_audio(step < 300 ? silence.data() : play.data(), 441);
            const std::size_t frames = step % 3 == 0 ? 221 : 220;  // 22,050 Hz, 10 ms a step
            path.read(out.data(), frames, 22050);
            for (std::size_t f = 0; f < frames; ++f) {
                if (out[2 * f] > 0.25f)
                    return heard + f;
                const bool before_play = step < 300;
                if (quiet == 0.0f && before_play && (out[2 * f] != 0.0f || out[2 * f + 1] != 0.0f))
                    ADD_FAILURE() << "not silent at " << heard + f;
            }
            heard += frames;
        }
        return heard;
    };
    const std::size_t expected = 300 * 22050 / 100 + host::CdAudioPath::kCardDelayFrames / 2;
    EXPECT_NEAR(static_cast<double>(first_loud(1e-9f)), static_cast<double>(expected), 4.0);
    EXPECT_EQ(first_loud(0.0f), first_loud(1e-9f));
}

TEST(CdAudioPath, ACardThatCatchesUpHearsSilenceAndTheDelayStartsAgain) {
    pc::AnalogueInputs inputs;
    host::CdAudioPath path(inputs, nullptr);
    const std::size_t delay = host::CdAudioPath::kCardDelayFrames;
    const std::vector<float> block(2 * 100, 0.5f);
    path.cd_audio(block.data(), 100);
    std::vector<float> out(2 * (delay + 150), -1.0f);
    path.read(out.data(), delay + 150, 44100);
    EXPECT_EQ(out[2 * (delay - 1)], 0.0f);
    EXPECT_EQ(out[2 * delay], 0.5f);
    EXPECT_EQ(out[2 * (delay + 99)], 0.5f);
    EXPECT_EQ(out[2 * (delay + 100)], 0.0f);
    EXPECT_EQ(path.card_backlog(), delay);
}

}  // namespace
