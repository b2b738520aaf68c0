// End-to-end runs of the UltraSound, Pro AudioSpectrum and voice-driver Sound Blaster paths:
// each card alone in the machine, its line input and microphone playing a tone file (the
// first Sound Blaster hears only its microphone), headless on virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/tone_file.h"

namespace {

// One card under test. chosen and detected are option strings, and statistics is the text expected
// after the soundcard label.
struct CardCase {
    const char* name;
    const char* chosen;      // options that put the card in and name it
    const char* detected;    // the card alone, found by automatic detection
    const char* statistics;  // the statistics screen's name for the card when chosen
};

// Lets gtest print a parameter by its name.
void PrintTo(const CardCase& c, std::ostream* out) {
    *out << c.name;
}

// Spaces at both ends let this sit between the card options and the --line option.
const char kCommon[] =
    " -L --headless --epoch=5 --no-vesa --quit-after=6 --fps=5 --record=out.y4m"
    " --screens=screens ";
const char kStatistics[] = "--keys=3:f10,3.5:esc ";

class CardEndToEnd : public ::testing::TestWithParam<CardCase> {
  protected:
    // Writes a 7 s tone into its own subdirectory and feeds the same source to the line input and
    // the microphone.
    RunResult run(const std::string& directory, const std::string& options,
                  const std::string& line) {
        directory_.write(directory + "/tone.wav", tone_wav(7));
        return run_morvane((directory_.path() / directory).string(),
                           options + kCommon + "--line=" + line + " --mic=" + line);
    }
    std::string video(const std::string& directory) {
        return directory_.read(directory + "/out.y4m");
    }
    // True when any file captured in the run's screens directory contains the text.
    bool screens_show(const std::string& directory, const std::string& text) {
        for (const auto& entry :
             std::filesystem::directory_iterator(directory_.path() / directory / "screens")) {
            if (read_file(entry.path().string()).find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    TempDirectory directory_;
};

TEST_P(CardEndToEnd, ToneIsDrawnRunsRepeatAndTheStatisticsNameTheCard) {
    const CardCase& card = GetParam();
    const std::string chosen = std::string(card.chosen) + " " + kStatistics;
    // Two runs with the same tone must give byte-identical videos. A silent run must give a video
    // of the same size that differs from them.
    const RunResult first = run("a", chosen, "file:tone.wav");
    const RunResult second = run("b", chosen, "file:tone.wav");
    const RunResult silent = run("silence", chosen, "silence");
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_EQ(second.exit_code, 0);
    ASSERT_EQ(silent.exit_code, 0);
    const std::string tone_video = video("a");
    ASSERT_GT(tone_video.size(), 100000u);
    // EXPECT_TRUE on the comparison keeps gtest from printing both videos when they differ.
    EXPECT_TRUE(tone_video == video("b")) << "two runs with the same input differ";
    // The last 300000 bytes must hold more than 20 distinct values, so the tone has moved the
    // picture.
    EXPECT_GT(distinct_bytes(tone_video.substr(tone_video.size() - 300000)), 20);
    const std::string silent_video = video("silence");
    ASSERT_EQ(silent_video.size(), tone_video.size());
    EXPECT_NE(silent_video, tone_video) << "the picture does not follow the sound";
    EXPECT_TRUE(screens_show("a", std::string("Soundcard        :  ") + card.statistics));
}

TEST_P(CardEndToEnd, DetectionFindsTheCardAlone) {
    const CardCase& card = GetParam();
    // Only --card is given, so the card must be found by detection.
    const RunResult detected = run("detected", card.detected, "file:tone.wav");
    ASSERT_EQ(detected.exit_code, 0) << detected.output;
    const std::string tone_video = video("detected");
    ASSERT_GT(tone_video.size(), 100000u);
    EXPECT_GT(distinct_bytes(tone_video.substr(tone_video.size() - 300000)), 20);
}

// Each instance's test name is taken from the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardEndToEnd,
    ::testing::Values(CardCase{"UltraSound", "-G --card=gus", "--card=gus", "GUS"},
                      CardCase{"ProAudioSpectrum", "-P --card=pas", "--card=pas", "PAS"},
                      CardCase{"VoiceDriver", "-O --card=sb16", "--card=oldsb", "Old Sb"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
