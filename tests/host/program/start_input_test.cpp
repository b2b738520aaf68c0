// What a run listens to at start and the line it says when that input can hear nothing.
#include "host/program/start_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace {

using host::ChosenInput;

// chosen_input reads the options up to the first file. The last input option wins: -L for line, -M
// for the microphone, and -C or -c with its value for the CD. Letters can be bundled (-sM), -q
// swallows the next argument as its file, and a -D in the options gives none.
TEST(StartInput, TheLastInputOptionChoosesAndDebugModeSamplesNone) {
    const struct {
        std::vector<std::string> args;
        ChosenInput input;
    } cases[] = {
        {{"morvane"}, ChosenInput::cd},
        {{"morvane", "-L"}, ChosenInput::line},
        {{"morvane", "-sM"}, ChosenInput::mic},
        {{"morvane", "-L", "-c", "3"}, ChosenInput::cd},
        {{"morvane", "-C", "-L"}, ChosenInput::line},
        {{"morvane", "-q", "-L", "-M"}, ChosenInput::mic},  // -q takes "-L" as its file
        {{"morvane", "-D", "-L"}, ChosenInput::none},
        {{"morvane", "song.flac", "-L"}, ChosenInput::cd},  // options end at the first file
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::chosen_input(c.args), c.input) << c.args.back();
    }
}

TEST(StartInput, TheDesktopEntryListensToTheAlbumItWasOpenedWithElseToTheDesktop) {
    const struct {
        std::vector<std::string> args;
        std::string cd;
        std::vector<std::string> expected;
    } cases[] = {
        {{"morvane"}, "", {"morvane", "-L"}},                                    // from the menu
        {{"morvane", "a.flac", "b.flac"}, "", {"morvane", "a.flac", "b.flac"}},  // opened with
        {{"morvane"}, "album.cue", {"morvane"}},
        {{"morvane", "-s"}, "", {"morvane", "-L", "-s"}},
    };
    for (const auto& c : cases) {
        // With no file argument and an empty cd, apply_desktop_start puts -L right after argv[0],
        // ahead of any other options. File arguments or a non-empty cd leave the arguments as they
        // were.
        std::vector<std::string> args = c.args;
        host::apply_desktop_start(c.cd, args);
        EXPECT_EQ(args, c.expected) << c.args.size() << " " << c.cd;
        // And so the run listens to the CD or the line input.
        EXPECT_EQ(host::chosen_input(args), c.expected.size() > 1 && c.expected[1] == "-L"
                                                ? ChosenInput::line
                                                : ChosenInput::cd);
    }
}

TEST(StartInput, AWindowRunSaysWhatItHearsWhenThatCanBeNothing) {
    // The StartInputs fields, in order, are the chosen input, whether there is a drive, whether it
    // holds a disc, the line source and the mic source. A "file:" source is shown by its file
    // name, and an empty source means the desktop's sound.
    const struct {
        const char* what;
        host::StartInputs inputs;
        std::vector<std::string> hints;
    } cases[] = {
        {"a plain start, empty drive",
         {ChosenInput::cd, true, false, "", ""},
         {"listening to the CD input, and the drive is empty: give audio files to play them as "
          "a CD (morvane album/*.flac), or use -L to listen to the desktop's sound"}},
        {"no drive, a song on the line",
         {ChosenInput::cd, false, false, "file:song.ogg", ""},
         {"listening to the CD input, and there is no CD drive (--no-cdrom): give audio files "
          "to play them as a CD (morvane album/*.flac), or use -L to listen to song.ogg"}},
        {"an album", {ChosenInput::cd, true, true, "", ""}, {}},
        {"an album and a song on the line",
         {ChosenInput::cd, true, true, "file:song.ogg", ""},
         {"listening to the CD: -L listens to song.ogg (--line) instead"}},
        {"a song on the microphone",
         {ChosenInput::cd, true, true, "", "file:talk.wav"},
         {"not listening to talk.wav (--mic): -M listens to it"}},
        {"-L with its song", {ChosenInput::line, true, false, "file:song.ogg", ""}, {}},
        {"-L, a song on the microphone",
         {ChosenInput::line, true, false, "", "file:talk.wav"},
         {"listening to the line input: -M listens to talk.wav (--mic) instead"}},
        {"-M, a song on the line",
         {ChosenInput::mic, true, false, "file:song.ogg", ""},
         {"listening to the microphone input: -L listens to song.ogg (--line) instead"}},
        {"-L, the desktop", {ChosenInput::line, true, false, "", ""}, {}},
        {"debug mode", {ChosenInput::none, true, false, "file:song.ogg", ""}, {}},
    };
    // The whole list is compared, so no hint, or an extra one, fails. An album with nothing else
    // named, an input that has its source, and debug mode each give no hint.
    for (const auto& c : cases) {
        EXPECT_EQ(host::start_hints(c.inputs), c.hints) << c.what;
    }
}

}  // namespace
