// Audio files as the program takes them: true lengths, refused rates, decoder noise, and
// tracker modules.
#include "host/sound/audio_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/disc/file_disc.h"
#include "host/sound/audio_sources.h"
#include "support/module_fixture.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

// Test files sit in the audio folder under the directory that MORVANE_TEST_DATA names at build
// time.
std::string data_file(const std::string& name) {
    return std::string(MORVANE_TEST_DATA) + "/audio/" + name;
}

// Opens with empty options. On failure it returns null and fills `error` and `failure` for the
// test to check.
std::unique_ptr<host::AudioFile> open_file(const std::string& path, std::string& error,
                                           host::AudioFile::Failure& failure) {
    return host::AudioFile::open(path, {}, error, failure);
}

// Frames the decoder hands out before it stops.
std::uint64_t decode_all(host::AudioFile& file) {
    // The block holds 4096 interleaved frames for however many channels the file has. The loop
    // stops at the first read that returns 0, so the count is every frame the decoder gives from
    // its current position.
    std::vector<float> block(4096 * static_cast<std::size_t>(file.channels()));
    std::uint64_t frames = 0;
    for (std::size_t got; (got = file.read(block.data(), 4096)) > 0;)
        frames += got;
    return frames;
}

TEST(AudioFile, LengthsStatedBeyondWhatTheFileHoldsAreCounted) {
    // Cut off files whose containers state 2^63 - 1 frames: what decodes is their length.
    const struct {
        const char* name;
        std::uint32_t rate;
        double seconds;
    } kCases[] = {{"truncated-vorbis.ogg", 44100, 1.66}, {"truncated-opus.opus", 48000, 0.97}};
    for (const auto& c : kCases) {
        std::string error;
        host::AudioFile::Failure failure;
        auto file = open_file(data_file(c.name), error, failure);
        ASSERT_NE(file, nullptr) << error;
        EXPECT_EQ(file->rate(), c.rate);
        // The stated 2^63 - 1 frames must not be taken. For example, 1.66 s at 44100 Hz is about
        // 73,206 frames, and that is what frames() must report.
        EXPECT_NEAR(static_cast<double>(file->frames()) / c.rate, c.seconds, 0.01) << c.name;
        // Counting left the decoder at the start.
        EXPECT_EQ(decode_all(*file), file->frames()) << c.name;
        // The path-only overload must reach the same length without an open file.
        EXPECT_NEAR(host::audio_file_nanoseconds(data_file(c.name)) / 1e9, c.seconds, 0.01);

        // As a CD track it lasts that long.
        auto disc = host::FileDisc::open({{data_file(c.name)}}, error);
        ASSERT_NE(disc, nullptr) << error;
        // Disc positions are in sectors of 1/75 s. The tolerance is wider than for the file
        // because the track ends on a whole sector.
        EXPECT_NEAR((disc->lead_out() - disc->track_start(1)) / 75.0, c.seconds, 0.02) << c.name;
        // As a line input too.
        auto source = host::FileSource::open(data_file(c.name), nullptr, error);
        ASSERT_NE(source, nullptr) << error;
        // The line input reports the same length, in nanoseconds, as the open file.
        EXPECT_EQ(source->length(), host::audio_file_nanoseconds(*file));
    }
}

TEST(AudioFile, StatedLengthsThatArePlausibleAreTaken) {
    TempDirectory dir;
    dir.write("tone.wav", tone_wav(22050, 1, 1.5, 440.0));
    std::string error;
    host::AudioFile::Failure failure;
    auto file = open_file((dir.path() / "tone.wav").string(), error, failure);
    ASSERT_NE(file, nullptr) << error;
    // A 1.5 s tone at 22050 Hz states 22050 × 1.5 = 33075 frames. That is plausible, so it is
    // taken as it stands.
    EXPECT_EQ(file->frames(), 33075u);
    EXPECT_EQ(file->channels(), 1);
}

TEST(AudioFile, RatesOutsideWhatTheConvertersTakeAreRefused) {
    TempDirectory dir;
    dir.write("999.wav", tone_wav(999, 2, 1.0, 100.0));
    dir.write("1000.wav", tone_wav(1000, 2, 1.0, 100.0));
    // Only 0.01 s (7680 frames) is written, which is enough for the header to state the rate.
    dir.write("768000.wav", tone_wav(768000, 1, 0.01, 100.0));
    dir.write("768001.wav", tone_wav(768001, 1, 0.01, 100.0));
    const struct {
        std::string path;
        bool taken;
    } kCases[] = {
        {data_file("huge-rate.wav"), false},           {(dir.path() / "999.wav").string(), false},
        {(dir.path() / "1000.wav").string(), true},    {(dir.path() / "768000.wav").string(), true},
        {(dir.path() / "768001.wav").string(), false},
    };
    for (const auto& c : kCases) {
        std::string error;
        host::AudioFile::Failure failure;
        const bool taken = open_file(c.path, error, failure) != nullptr;
        EXPECT_EQ(taken, c.taken) << c.path;
        if (!c.taken) {
            EXPECT_EQ(failure, host::AudioFile::Failure::unusable);
            // rfind(..., 0) == 0 checks that the message starts with the path and the rate
            // complaint.
            EXPECT_EQ(error.rfind(c.path + ": a sample rate of ", 0), 0u) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
            // The disc and the line input refuse the same file rather than opening it another way.
            EXPECT_EQ(host::FileDisc::open({{c.path}}, error), nullptr);
            EXPECT_EQ(host::FileSource::open(c.path, nullptr, error), nullptr);
        }
    }
}

TEST(AudioFile, ADamagedMp3SaysSoInOneLine) {
    // The decoder's own complaints (two dozen lines for this file) are kept back.
    testing::internal::CaptureStderr();
    std::string error;
    host::AudioFile::Failure failure;
    auto file = open_file(data_file("damaged.mp3"), error, failure);
    ASSERT_NE(file, nullptr) << error;
    // Decoding twice, with a seek back to the start between the passes, shows that the damage
    // notice is given once per file and not once per pass.
    const std::uint64_t frames = decode_all(*file);
    file->seek(0);
    decode_all(*file);
    const std::string said = testing::internal::GetCapturedStderr();
    // Damage does not end decoding early: more than a second at 48 kHz still comes out.
    EXPECT_GT(frames, 48000u);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("morvane: " + data_file("damaged.mp3") + ": damaged", 0), 0u) << said;
}

TEST(AudioFile, TrackerModulesPlayOnceForTheirLength) {
    TempDirectory dir;
    // 16 rows × 0.12 s = 1.92 s, about 84,672 frames at 44100 Hz.
    dir.write("song.mod", tracker_module(16));  // 16 rows of 0.12 s
    // The file has a module's opening text and nothing after it, so it must be refused with a
    // named error rather than played.
    dir.write("song.xm", "Extended Module: but nothing more");
    const std::string path = (dir.path() / "song.mod").string();
    std::string error;
    host::AudioFile::Failure failure;
    auto file = open_file(path, error, failure);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->format().codec, host::kModuleCodec);
    EXPECT_EQ(file->channels(), 2);
    EXPECT_NEAR(file->frames() / 44100.0, 1.92, 0.01);
    std::vector<float> sound(44100 * 2);
    // The first second reads in full. A peak above 0.05 shows it is sound and not silence.
    ASSERT_EQ(file->read(sound.data(), 44100), 44100u);
    float peak = 0;
    for (const float v : sound)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    // The rest of the file decodes to what remains after the first second. The 1000-frame
    // tolerance allows for how the module renderer ends.
    EXPECT_NEAR(static_cast<double>(decode_all(*file)), file->frames() - 44100.0, 1000);
    // A seek to half a second leaves frames() - 22050 frames to decode.
    ASSERT_TRUE(file->seek(22050));
    EXPECT_NEAR(static_cast<double>(decode_all(*file)), file->frames() - 22050.0, 1000);

    // On the disc and on the line input.
    auto disc = host::FileDisc::open({{path}}, error);
    ASSERT_NE(disc, nullptr) << error;
    EXPECT_NEAR((disc->lead_out() - disc->track_start(1)) / 75.0, 1.92, 0.02);
    std::vector<float> heard(4000 * 2);
    // 588 frames make one sector (44100 / 75). The read starts 10000 frames into track 1, where
    // the tune is playing.
    disc->read_audio(std::uint64_t{disc->track_start(1)} * 588 + 10000, heard.data(), 4000);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.05f);
    auto source = host::FileSource::open(path, nullptr, error);
    ASSERT_NE(source, nullptr) << error;
    // The line input plays the module at 22050 Hz without needing the disc.
    source->read(heard.data(), 4000, 22050);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.05f);

    // A file that only begins like a module is named.
    EXPECT_EQ(open_file((dir.path() / "song.xm").string(), error, failure), nullptr);
    EXPECT_EQ(error.rfind((dir.path() / "song.xm").string() + ": cannot be decoded", 0), 0u)
        << error;
}

// A module's length is what it plays, to the frame, at every tempo and speed: its sound
// lasts to the last frame (no silence put after an early end, which a looped note would not
// have), and on the disc its track is that long and plays to its end without a word.
TEST(AudioFile, TrackerModuleLengthIsWhatPlays) {
    const struct {
        int rows, tempo, speed;
    } cases[] = {{16, 125, 6}, {64, 131, 6}, {64, 97, 5},  {40, 255, 3},
                 {64, 32, 31}, {7, 143, 4},  {50, 131, 1}, {64, 203, 7}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.rows) + " rows, tempo " +
                                 std::to_string(c.tempo) + ", speed " + std::to_string(c.speed);
        TempDirectory dir;
        dir.write("song.mod", tracker_module(c.rows, c.tempo, c.speed));
        const std::string path = (dir.path() / "song.mod").string();
        std::string error;
        host::AudioFile::Failure failure;
        auto file = open_file(path, error, failure);
        ASSERT_NE(file, nullptr) << error;
        // One tick lasts 2.5 / tempo seconds. For example, tempo 125 gives 0.02 s, and 16 rows ×
        // speed 6 × 0.02 s = 1.92 s, matching the earlier module. The expected length is allowed
        // to be off by one tick.
        const double tick = 2.5 / c.tempo;
        EXPECT_NEAR(file->frames() / 44100.0, c.rows * c.speed * tick, tick) << name;

        std::vector<float> sound(file->frames() * 2 + 64);
        std::size_t heard = 0;
        for (std::size_t got; (got = file->read(sound.data() + heard * 2, 4096)) > 0;)
            heard += got;
        // Reading stops exactly at frames(): no frame is missing and none is added.
        ASSERT_EQ(heard, file->frames()) << name;
        float tail_peak = 0;
        // Both channels of the last four frames are checked. A renderer that stopped early and
        // padded with silence would fail here.
        for (std::size_t i = (heard - 4) * 2; i < heard * 2; ++i)
            tail_peak = std::max(tail_peak, std::fabs(sound[i]));
        EXPECT_GT(tail_peak, 0.05f) << name << ": the last frames are silent";

        // Stderr is captured so that any warning the disc gives while opening or playing the track
        // makes the test fail.
        testing::internal::CaptureStderr();
        auto disc = host::FileDisc::open({{path}}, error);
        ASSERT_NE(disc, nullptr) << error;
        const std::uint64_t first = std::uint64_t{disc->track_start(1)} * 588;
        const std::uint64_t end = std::uint64_t{disc->lead_out()} * 588;
        // The track covers the frames rounded up to whole sectors. For example, 84,672 frames give
        // (84672 + 587) / 588 = 144 sectors.
        EXPECT_EQ(disc->lead_out() - disc->track_start(1), (file->frames() + 587) / 588) << name;
        std::vector<float> played((end - first) * 2);
        disc->read_audio(first, played.data(), end - first);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
        // The left samples of the last two frames of the sound must still be loud on the disc. Two
        // frames are summed so that a single zero crossing cannot pass as silence.
        EXPECT_GT(std::fabs(played[(file->frames() - 1) * 2]) +
                      std::fabs(played[(file->frames() - 2) * 2]),
                  0.05f)
            << name;
    }
}

}  // namespace
