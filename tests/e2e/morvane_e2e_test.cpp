// End-to-end runs of the real morvane binary, headless on virtual time.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

// Counts the Y4M frame markers in the stream. Each search resumes six bytes on, the length of
// "FRAME\n", so one marker is never counted twice. A string with no marker gives 0.
int count_frames(const std::string& y4m) {
    int frames = 0;
    for (std::size_t at = y4m.find("FRAME\n"); at != std::string::npos;
         at = y4m.find("FRAME\n", at + 6)) {
        ++frames;
    }
    return frames;
}

// Stops at the first text that holds the needle; an empty list gives false.
bool any_contains(const std::vector<std::string>& texts, const std::string& needle) {
    for (const std::string& text : texts) {
        if (text.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

// Both runs take identical options in separate subdirectories, so the byte-for-byte comparison of
// their videos checks that a fixed --epoch gives a repeatable render.
TEST(EndToEnd, DebugRunRecordsVideoAndRepeatsExactly) {
    TempDirectory directory;
    const std::string arguments =
        "-D -D --headless --quit-after=5 --epoch=1000 --fps=10 --record=out.y4m";
    const RunResult first = run_morvane(directory.str() + "/a", arguments);
    const RunResult second = run_morvane(directory.str() + "/b", arguments);
    ASSERT_EQ(first.exit_code, 0);
    ASSERT_EQ(second.exit_code, 0);
    const std::string video_a = directory.read("a/out.y4m");
    const std::string video_b = directory.read("b/out.y4m");
    // rfind with position 0 can only match at the start, so this checks that the file opens with
    // the Y4M signature.
    EXPECT_EQ(video_a.rfind("YUV4MPEG2 ", 0), 0u);
    // --quit-after=5 at --fps=10 works out to 5 × 10 = 50 frames, so at least that many are
    // required.
    EXPECT_GE(count_frames(video_a), 50);
    // EXPECT_TRUE on == keeps gtest from printing both whole videos when they differ.
    EXPECT_TRUE(video_a == video_b) << "two runs with the same options differ";
}

TEST(EndToEnd, WithoutASoundSourceItSaysSoAndExitsWithOne) {
    TempDirectory directory;
    // --card=none leaves no sound source, which must end the run with exit code 1 and its message.
    const RunResult run = run_morvane(directory.str(), "--headless --card=none --quit-after=5");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("No Sound source, exiting"), std::string::npos) << run.output;
}

TEST(EndToEnd, BadOptionPrintsUsageAndExitsWithOne) {
    TempDirectory directory;
    // -a is not an accepted option here, so the usage text must appear.
    const RunResult run = run_morvane(directory.str(), "-a --headless");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("Morvane: Command line options"), std::string::npos) << run.output;
}

TEST(EndToEnd, OldProcessorIsRefused) {
    TempDirectory directory;
    const RunResult run = run_morvane(directory.str(), "-D --headless --cpu=286");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("Morvane requires a 386 or higher to run. Aborting"),
              std::string::npos);
    // Besides the refusal line, the output must name the 80286 that --cpu=286 selected.
    EXPECT_NE(run.output.find("80286"), std::string::npos);
}

TEST(EndToEnd, EveryDisplayModeShowsADifferentPicture) {
    TempDirectory directory;
    // Lock random changes, then step the display once per second and snap each one.
    std::string keys = "--keys=2.5:l";
    // The loop builds matching lists. Mode 0 adds key "3:d" and snap "3.9"; mode 7 adds "10:d" and
    // "10.9". Each snapshot is therefore taken 0.9 s after its d key.
    std::string snaps = "--snap=";
    for (int mode = 0; mode < 8; ++mode) {
        keys += "," + std::to_string(3 + mode) + ":d";
        snaps += (mode ? "," : "") + std::to_string(3 + mode) + ".9";
    }
    const RunResult run = run_morvane(directory.str(),
                                      "-D -D --headless --no-vesa --epoch=7 "
                                      "--quit-after=12 --out=snaps " +
                                          keys + " " + snaps);
    ASSERT_EQ(run.exit_code, 0);
    std::set<std::string> pictures;
    for (int mode = 0; mode < 8; ++mode) {
        // Snapshot files are named after their time, e.g. snap-3.9.png.
        const std::string png = directory.read("snaps/snap-" + std::to_string(3 + mode) + ".9.png");
        // Under 1000 bytes is taken as no real picture.
        ASSERT_GT(png.size(), 1000u) << "snapshot " << mode << " missing or blank";
        pictures.insert(png);
    }
    // The set collapses byte-identical PNGs, so eight entries means no two display modes drew the
    // same picture.
    EXPECT_EQ(pictures.size(), 8u);
}

TEST(EndToEnd, HelpStatisticsAndClosingScreens) {
    TempDirectory directory;
    const RunResult run = run_morvane(
        directory.str(),
        "-D -D --headless --epoch=3 --screens=screens --keys=3:f1,4:esc,5:f10,6:esc,8:esc");
    ASSERT_EQ(run.exit_code, 0);
    // Every test asserts on dumps, so an empty list must fail here rather than pass every
    // any_contains check vacuously.
    const std::vector<std::string> dumps = screen_dumps(directory.path().string());
    ASSERT_FALSE(dumps.empty());
    // Help: wave names fill the Alt fields.
    EXPECT_TRUE(any_contains(dumps, "Spike L")) << "help screen without wave names";
    EXPECT_TRUE(any_contains(dumps, "Quil Test"));
    // Statistics: the frame rate is a real figure.
    EXPECT_TRUE(any_contains(dumps, "FPS"));
    EXPECT_FALSE(run.output.empty()) << "the closing screen reaches standard output";
}

TEST(EndToEnd, OptionScreensSwitchEffectsOff) {
    TempDirectory directory;
    // Locked, so the display chosen at start-up ("90deg rot. mirror 2", G) stays until the
    // display option screen switches it off; E is toggled twice, Z is outside the table.
    const RunResult run =
        run_morvane(directory.str(),
                    "-D -D -l --headless --epoch=3 --screens=screens --quit-after=9 "
                    "--keys=3:f10,3.5:esc,4:f4,4.3:e,4.5:E,4.7:g,4.9:z,5.5:esc,6:f10,6.5:esc");
    ASSERT_EQ(run.exit_code, 0);
    const std::vector<std::string> dumps = screen_dumps(directory.path().string());
    // Each index keeps the last dump that held its text; -1 means the text never appeared.
    int before = -1, after = -1, options_last = -1;
    for (int i = 0; i < static_cast<int>(dumps.size()); ++i) {
        if (dumps[i].find("Current display= 90deg rot. mirror 2") != std::string::npos)
            before = i;
        if (dumps[i].find("Current display= 90deg Kaleidescope") != std::string::npos)
            after = i;
        if (dumps[i].find("G:   90deg rot. mirror 2") != std::string::npos)
            options_last = i;
    }
    ASSERT_GE(before, 0) << "statistics screen before the option screen";
    // The option screen must come after the statistics screen that still showed the start-up
    // display.
    ASSERT_GT(options_last, before);
    // The next display must show up in a later dump than the last option screen.
    ASSERT_GT(after, options_last) << "the next enabled display runs after Esc";
    const std::string& options = dumps[options_last];
    EXPECT_NE(options.find("E:   Kaleidescope           On"), std::string::npos) << options;
    EXPECT_NE(options.find("G:   90deg rot. mirror 2       Off"), std::string::npos) << options;
    // Z is outside the table, so pressing it must add no Z row.
    EXPECT_EQ(options.find("Z:"), std::string::npos);
}

TEST(EndToEnd, KeysChangeThePictureAndRunsRepeat) {
    TempDirectory directory;
    const std::string arguments =
        "-D -D --headless --epoch=11 --quit-after=14 --snap=3,5,7,9,11,13 --out=snaps "
        "'--keys=2:w,2.5:f,3.2:d,3.6:p,4:t,4.4:l,4.8:s,5.2:!,5.6:*,6:+,6.4:-,6.8:<,7.2:>,"
        "7.6:m,8:alt+c,8.4:alt+y,8.8:space,9.2:l,10:x,10.5:f10,11.5:esc'";
    const RunResult first = run_morvane(directory.str() + "/a", arguments);
    const RunResult second = run_morvane(directory.str() + "/b", arguments);
    ASSERT_EQ(first.exit_code, 0);
    ASSERT_EQ(second.exit_code, 0);
    std::set<std::string> pictures;
    // Each snapshot listed here must match across the two runs, and all five must differ from one
    // another.
    for (const char* time : {"3", "5", "7", "9", "13"}) {
        const std::string a = directory.read(std::string("a/snaps/snap-") + time + ".png");
        EXPECT_EQ(a, directory.read(std::string("b/snaps/snap-") + time + ".png")) << time;
        pictures.insert(a);
    }
    EXPECT_EQ(pictures.size(), 5u) << "the picture stopped changing";
}

}  // namespace
