// Track files that change under the drive: replaced by files of another shape, deleted,
// or damaged while the disc plays.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/disc/file_disc.h"
#include "pc/cd/cd_drive.h"
#include "pc/machine/clock.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

class ChangedTrackFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.write("a.wav", tone_wav(44100, 2, 1.0, 440.0));
        dir_.write("b.wav", tone_wav(44100, 2, 1.0, 880.0));
        disc_ = host::FileDisc::open({{path("a.wav")}, {path("b.wav")}}, error_);
        ASSERT_NE(disc_, nullptr) << error_;
    }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    // The peak of `frames` frames of the track, read in the pieces the drive reads.
    float peak_of_track(int track, std::size_t frames = 8000) {
        std::vector<float> out(frames * 2, 99.0f);
        const std::uint64_t start = std::uint64_t{disc_->track_start(track)} * 588;
        for (std::size_t done = 0; done < frames; done += 500)
            disc_->read_audio(start + done, out.data() + done * 2, 500);
        float peak = 0;
        for (const float v : out)
            peak = std::max(peak, std::fabs(v));
        return peak;
    }
    // The lines written to standard error while `action` runs.
    template <typename Action>
    std::string errors_of(Action action) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }

    TempDirectory dir_;
    std::string error_;
    std::unique_ptr<host::FileDisc> disc_;
};

int line_count(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ChangedTrackFiles, AFileReplacedByOneOfAnotherShapePlaysSilenceWithOneLine) {
    // The drive leaves track 1's file for track 2's, and comes back after track 1's file
    // was replaced: more channels (a wider frame), another rate, another format.
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"six channels", tone_wav(44100, 6, 1.0, 440.0)},
        {"another rate", tone_wav(48000, 2, 1.0, 440.0)},
        {"eight channels, a lower rate", tone_wav(8000, 8, 3.0, 440.0)},
    };
    for (const auto& c : kCases) {
        SetUp();
        EXPECT_NEAR(peak_of_track(1), 0.7f, 0.01f) << c.name;
        EXPECT_NEAR(peak_of_track(2), 0.7f, 0.01f) << c.name;
        dir_.write("a.wav", c.bytes);
        const std::string said = errors_of([&] {
            EXPECT_EQ(peak_of_track(1), 0.0f) << c.name;
            EXPECT_NEAR(peak_of_track(2), 0.7f, 0.01f) << c.name;
            EXPECT_EQ(peak_of_track(1), 0.0f) << c.name;
        });
        EXPECT_EQ(line_count(said), 1) << c.name << ": " << said;
        EXPECT_NE(said.find(path("a.wav")), std::string::npos) << said;
        EXPECT_NE(said.find("changed"), std::string::npos) << said;
    }
}

TEST_F(ChangedTrackFiles, AFileDeletedOrTurnedToGarbagePlaysSilenceWithOneLine) {
    EXPECT_NEAR(peak_of_track(1), 0.7f, 0.01f);
    std::filesystem::remove(path("b.wav"));
    std::string said = errors_of([&] {
        EXPECT_EQ(peak_of_track(2), 0.0f);
        EXPECT_NEAR(peak_of_track(1), 0.7f, 0.01f);
        EXPECT_EQ(peak_of_track(2), 0.0f);
    });
    EXPECT_EQ(line_count(said), 1) << said;
    EXPECT_NE(said.find(path("b.wav")), std::string::npos) << said;

    dir_.write("a.wav", std::string(50000, '\x5a'));
    said = errors_of([&] { EXPECT_EQ(peak_of_track(1), 0.0f); });
    EXPECT_EQ(line_count(said), 1) << said;
    EXPECT_NE(said.find(path("a.wav")), std::string::npos) << said;
}

TEST_F(ChangedTrackFiles, AFileCutShortWhileOpenSaysSoOnce) {
    // The decoder has the file open when it loses its second half.
    EXPECT_NEAR(peak_of_track(1, 1000), 0.7f, 0.01f);
    std::filesystem::resize_file(path("a.wav"), 44 + 22050 * 4);
    const std::string said = errors_of([&] {
        std::vector<float> out(1000 * 2);
        const std::uint64_t start = std::uint64_t{disc_->track_start(1)} * 588;
        for (std::uint64_t at = 1000; at + 1000 <= 44100; at += 1000)
            disc_->read_audio(start + at, out.data(), 1000);
        for (const float v : out)
            ASSERT_EQ(v, 0.0f);
    });
    EXPECT_EQ(said, "morvane: " + path("a.wav") +
                        ": stopped decoding after 0.5 s (cut short); its tracks play silence\n");
}

// The drive's audio, as the card and the speakers would hear it.
class HeardAudio : public pc::CdAudioSink {
  public:
    void cd_audio(const float* frames, std::size_t count) override {
        for (std::size_t i = 0; i < count * 2; ++i)
            peak = std::max(peak, std::fabs(frames[i]));
    }
    float peak = 0;
};

TEST_F(ChangedTrackFiles, FilesSwappedWhileTheDiscIsOutAreCheckedWhenItGoesBackIn) {
    // Eject and insert (Ctrl+E) keep the disc; the file it played last is swapped meanwhile.
    pc::VirtualClock clock(pc::kMicrosecond);
    pc::CdDrive drive(clock);
    HeardAudio heard;
    drive.set_sink(&heard);
    drive.insert(disc_.get());
    auto peak_of_track_one = [&] {
        heard.peak = 0;
        EXPECT_TRUE(drive.play(disc_->track_start(1), 75));
        clock.wait_until(clock.now() + 500 * pc::kMillisecond);
        drive.advance_to(clock.now());
        return heard.peak;
    };
    EXPECT_NEAR(peak_of_track_one(), 0.7f, 0.01f);
    drive.eject();
    dir_.write("a.wav", tone_wav(44100, 6, 1.0, 440.0));
    drive.load();
    const std::string said = errors_of([&] { EXPECT_EQ(peak_of_track_one(), 0.0f); });
    EXPECT_EQ(line_count(said), 1) << said;
    EXPECT_NE(said.find("changed"), std::string::npos) << said;
}

}  // namespace
