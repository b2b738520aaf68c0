/*
 * Checks the command-line parser against a table of argument lists. Each case builds a C-style
 * argv with a program name in front and runs parse_command_line on a fresh fixture. It then
 * compares the settings, the result, the index of the first unread argument and the text left on
 * row 23. Further tests drive the option scanner next_option directly through its global index,
 * cursor and argument pointer. They also check that a bad option at start-up ends morvane_main
 * with exit code 1 and usage lines, and pin how decimal_value and decimal_number read numbers.
 */
#include "config/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/decimal.h"
#include "config/settings.h"
#include "core/startup.h"
#include "effects/effect_table.h"
#include "support/config_fixture.h"

namespace {

// Owns the words and a null-terminated array of pointers into them. The pointers are taken only
// after the program name is inserted, and words_ never changes afterwards, so they stay valid for
// the object's life.
struct Arguments {
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "morvane");
        for (std::string& word : words_) {
            pointers_.push_back(word.data());
        }
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// One table row; first_unread counts argv[0], so {"-lm"} alone, fully read, expects 2.
struct OptionCase {
    const char* name;
    std::vector<std::string> words;
    std::function<void()> check;
    bool good;           // parse_command_line returned 0
    int first_unread;    // first_unread_argument() afterwards, -1 to skip
    std::string row_23;  // text at (0, 23) afterwards
};

const OptionCase option_cases[] = {
    {"GroupedFlags",
     {"-lm"},
     [] {
         // Both letters of one word are handled: -l sets locked and -m clears stereo.
         EXPECT_EQ(settings.locked, 1);
         EXPECT_EQ(settings.stereo, 0);
     },
     true,
     2,
     ""},
    {"ArgumentJoined", {"-w12"}, [] { EXPECT_EQ(settings.wave, 12 % wave_count()); }, true, 2, ""},
    {"ArgumentSeparate",
     {"-w", "12", "-s"},
     [] {
         // With nothing after it in its own word, -w takes the next word, and -s after that is
         // still parsed, so the first unread index is 4.
         EXPECT_EQ(settings.wave, 12 % wave_count());
         EXPECT_EQ(settings.stereo, 1);
     },
     true,
     4,
     ""},
    {"ArgumentMissing", {"-l", "-w"}, [] { EXPECT_EQ(settings.locked, 1); }, false, -1, ""},
    {"NegativeWave", {"-w", "-5"}, [] { EXPECT_EQ(settings.wave, 0); }, true, 3, ""},
    {"WaveModuloCount", {"-w30"}, [] { EXPECT_EQ(settings.wave, 30 % wave_count()); }, true, 2, ""},
    {"RandtimeLimits", {"-R", "0"}, [] { EXPECT_EQ(settings.randtime, 1); }, true, 3, ""},
    {"RandtimeUpper", {"-R40000"}, [] { EXPECT_EQ(settings.randtime, 32000); }, true, 2, ""},
    {"MintimeLimits", {"-T", "-3"}, [] { EXPECT_EQ(settings.mintime, 0); }, true, 3, ""},
    {"MintimeZero", {"-T0"}, [] { EXPECT_EQ(settings.mintime, 0); }, true, 2, ""},
    {"VuRateLow", {"-v", "3000"}, [] { EXPECT_EQ(settings.vu_rate, 0); }, true, 3, ""},
    {"VuRateKept", {"-v22050"}, [] { EXPECT_EQ(settings.vu_rate, 22050); }, true, 2, ""},
    {"VuRateUnsigned", {"-v40000"}, [] { EXPECT_EQ(settings.vu_rate, 40000); }, true, 2, ""},
    {"NegativeBecomesZero",
     {"-Q-1", "-f", "-2", "-p-7", "-b-4"},
     [] {
         // Quiet, flame and palette raise negatives to 0, while beatframes keeps -4.
         EXPECT_EQ(settings.quiet, 0);
         EXPECT_EQ(settings.flame, 0);
         EXPECT_EQ(settings.palette, 0);
         EXPECT_EQ(settings.beatframes, -4);
     },
     true,
     6,
     ""},
    {"CdTrackSelectsCd",
     {"-L", "-c", "3"},
     [] {
         // The body sets source to 1 before parsing, so reading 0 shows -c switched it; in the
         // next case -c0 leaves cdtrack at 0 yet still sets source to 0.
         EXPECT_EQ(settings.cdtrack, 3);
         EXPECT_EQ(settings.source, 0);
     },
     true,
     4,
     ""},
    {"CdTrackZeroStaysZero",
     {"-M", "-c0"},
     [] {
         EXPECT_EQ(settings.cdtrack, 0);
         EXPECT_EQ(settings.source, 0);
     },
     true,
     3,
     ""},
    {"CardsAndSwitches",
     {"-GXeidr", "-V", "300", "-B99"},
     [] {
         EXPECT_EQ(settings.soundcard, 1);
         EXPECT_EQ(settings.pcx, 0);
         EXPECT_EQ(settings.external_pal, 0);
         EXPECT_EQ(settings.internal_pal, 0);
         EXPECT_EQ(settings.pause, 1);
         EXPECT_EQ(settings.refresh, 1);
         EXPECT_EQ(settings.input_vol, 300);
         EXPECT_EQ(settings.beatlevel, 99);
     },
     true,
     5,
     ""},
    {"FileNames",
     {"-q", "Words.TXT", "-tone.tab"},
     [] {
         EXPECT_STREQ(settings.string_file, "Words.TXT");
         EXPECT_STREQ(settings.table_file, "one.tab");
     },
     true,
     4,
     ""},
    {"WordStopsTheScan",
     {"-l", "track.wav", "-m"},
     [] {
         // Scanning stops at the plain word, so -m is never read and stereo keeps its starting 1,
         // with track.wav first unread at index 2.
         EXPECT_EQ(settings.locked, 1);
         EXPECT_EQ(settings.stereo, 1);
     },
     true,
     2,
     ""},
    {"DoubleMinusEnds", {"--", "-m"}, [] { EXPECT_EQ(settings.stereo, 1); }, true, 2, ""},
    {"MinusSlashEnds", {"-/", "-m"}, [] { EXPECT_EQ(settings.stereo, 1); }, true, 2, ""},
    {"LoneMinusEnds", {"-", "-m"}, [] { EXPECT_EQ(settings.stereo, 1); }, true, 2, ""},
    {"LetterOutsideOptionString", {"-z"}, [] {}, false, -1, ""},
    {"HelpRequest", {"-?"}, [] {}, false, -1, ""},
    {"ColonIsNoOption", {"-:"}, [] {}, false, -1, ""},
    {"LetterWithoutHandler", {"-a"}, [] {}, false, -1, "Unknown/bad option -a"},
    {"OverlongFileName",
     {"-q", std::string(300, 'n')},
     [] { EXPECT_STREQ(settings.string_file, ""); },
     false,
     -1,
     "Unknown/bad option -q"},
    {"DebugTwice",
     {"-D", "-x"},
     [] { EXPECT_EQ(settings.debug, 2); },
     true,
     3,
     "Debug Mode (Soundcard not used) (level 2)"},
};

class OptionCaseTest : public ConfigTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionCaseTest, Parses) {
    const OptionCase& c = GetParam();
    // Starting source at 1 lets the CD cases show it turned to 0.
    settings.source = 1;
    Arguments arguments(c.words);
    const int result = parse_command_line(arguments.argc(), arguments.argv());
    // Only zero counts as success. check runs even on failure, so effects made before the failing
    // option, such as locked from -l, stay visible.
    EXPECT_EQ(result == 0, c.good);
    c.check();
    if (c.first_unread >= 0) {
        EXPECT_EQ(first_unread_argument(), c.first_unread);
    }
    std::string row = text_row(23);
    // Trims trailing blanks and NULs; the two-character string is needed because " \0" as a plain
    // literal would end at the NUL. On an all-blank row find_last_not_of returns npos and npos + 1
    // wraps to 0, erasing everything to match the empty expectation.
    row.erase(row.find_last_not_of(std::string(" \0", 2)) + 1);
    EXPECT_EQ(row, c.row_23);
}

// Each instance is named after its case, so failures name the option list that broke.
INSTANTIATE_TEST_SUITE_P(Options, OptionCaseTest, ::testing::ValuesIn(option_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using CommandLineTest = ConfigTest;

TEST_F(CommandLineTest, DebugLevelCountsOnFromTheConfigFile) {
    Arguments once({"-D"});
    parse_command_line(once.argc(), once.argv());
    EXPECT_EQ(text_row(23).substr(0, 41), "Debug Mode (Soundcard not used) (level 1)");
    // settings.debug is not reset between calls, so the second -D counts on from 1 to 2 and
    // rewrites row 23.
    parse_command_line(once.argc(), once.argv());  // as if the file had left it at 1
    EXPECT_EQ(settings.debug, 2);
    EXPECT_EQ(text_row(23).substr(0, 41), "Debug Mode (Soundcard not used) (level 2)");
}

TEST_F(CommandLineTest, ScannerReportsLettersArgumentsAndEnd) {
    Arguments arguments({"-lw5", "-T", "7", "x"});
    // Resets the scanner's globals so it starts at argv[1] with no word half read.
    option_index = 1;
    option_cursor = nullptr;
    // In -lw5, l takes no argument and leaves option_argument null, and w takes the rest of the
    // word, "5". -T takes the separate "7", and the plain word x ends the scan with -1, leaving
    // option_index on it at 4.
    EXPECT_EQ(next_option(arguments.argc(), arguments.argv(), kOptionString), 'l');
    EXPECT_EQ(option_argument, nullptr);
    EXPECT_EQ(next_option(arguments.argc(), arguments.argv(), kOptionString), 'w');
    EXPECT_STREQ(option_argument, "5");
    EXPECT_EQ(next_option(arguments.argc(), arguments.argv(), kOptionString), 'T');
    EXPECT_STREQ(option_argument, "7");
    EXPECT_EQ(next_option(arguments.argc(), arguments.argv(), kOptionString), -1);
    EXPECT_EQ(option_index, 4);
}

TEST_F(CommandLineTest, UsageLinesAndExitCodeAtStartUp) {
    // -a has no handler, -z is outside the option string and -w lacks its argument; all three end
    // with the same usage text.
    for (const char* bad : {"-a", "-z", "-w"}) {
        SCOPED_TRACE(bad);
        // restart gives each bad option a fresh program state; morvane_main ends by throwing
        // pc::ProgramExit, so reaching FAIL means it returned instead.
        restart();
        Arguments arguments({"-l", bad});
        try {
            morvane_main(arguments.argc(), arguments.argv());
            FAIL() << "no exit";
        } catch (const pc::ProgramExit& exit) {
            EXPECT_EQ(exit.code, 1);
        }
        EXPECT_EQ(text_row(23).substr(0, 29), "Morvane: Command line options");
        EXPECT_EQ(text_row(24).substr(0, 55),
                  "Please read Morvane.DOC for a complete list of commands");
    }
}

TEST(DecimalValue, ReadsLikeTheLibrary) {
    // Leading spaces and tabs are skipped but a newline is not, and the sign must touch the
    // digits. 40000 comes back as 40000 - 65536 = -25536, while decimal_number keeps 40000. An
    // overlong number reads the same with or without trailing text, and limited clamps 70000 to
    // 32000.
    EXPECT_EQ(decimal_value(" \t-12x"), -12);
    EXPECT_EQ(decimal_value("+7"), 7);
    EXPECT_EQ(decimal_value("abc"), 0);
    EXPECT_EQ(decimal_value("- 5"), 0);
    EXPECT_EQ(decimal_value("\n5"), 0);
    EXPECT_EQ(decimal_value("40000"), -25536);
    EXPECT_EQ(decimal_number("40000"), 40000);
    EXPECT_EQ(decimal_value("99999999999999999999"), decimal_value("99999999999999999999x"));
    EXPECT_EQ(limited(decimal_number("70000"), 1, 32000), 32000);
}

}  // namespace
