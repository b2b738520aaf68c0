/*
 * Checks the INI reader by writing a file into the fixture's directory, calling ini_read on it,
 * and comparing the settings, the console text and how many times it waited for a key. A table
 * covers tokenizing, sections, value kinds, effect flags and old-format lines. The tests after it
 * cover the 1000-character token limit and 512-character line cuts. They also cover finding the
 * file in the current directory and along PATH, and the words ini_switch_value accepts.
 */
#include "config/ini.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/saved_settings.h"
#include "config/settings.h"
#include "effects/effect_table.h"
#include "pc/dos/dos.h"
#include "support/config_fixture.h"

namespace {

using Check = std::function<void()>;

// screen holds the whole console after reading. waits counts the pauses for a key, one for each
// bad-data message or version warning in these cases.
struct IniCase {
    const char* name;
    std::string file;
    Check check;
    std::string screen;  // the console afterwards
    int waits;           // key waits
};

// Builds the message for one bad entry; trailing blanks are trimmed, so an empty value shows as
// "refresh =" with no dangling space.
std::string bad_data(const std::string& section, const std::string& key, const std::string& value) {
    std::string shown = key + " = " + value;
    shown.erase(shown.find_last_not_of(' ') + 1);
    return "ERROR - BAD data in INI file:\n[" + section + "]\n" + shown +
           "\npress any key to continue";
}

const IniCase ini_cases[] = {
    {"KeysAndValuesIgnoreCase", "[general]\nRefresh=ON\n", [] { EXPECT_EQ(settings.refresh, 1); },
     "", 0},
    {"BlanksAroundEqualsMakeThreeBadTokens", "[general]\nrefresh = on\n",
     [] { EXPECT_EQ(settings.refresh, 0); },
     bad_data("general", "refresh", "") + "\n" + bad_data("general", "=", "") + "\n" +
         bad_data("general", "on", ""),
     3},
    {"SemicolonEndsTokenAndLine", "[general]\nstereo=off;mono locked=on\n; refresh=on\n",
     [] {
         // ';mono' ends the entry and the rest of its line, dropping locked=on, and the next line
         // is wholly a comment.
         EXPECT_EQ(settings.stereo, 0);
         EXPECT_EQ(settings.locked, 0);
         EXPECT_EQ(settings.refresh, 0);
     },
     "", 0},
    {"ColonBeforeEquals", "[general]\nvesa:=no\n", [] { EXPECT_EQ(settings.vesa, 0); }, "", 0},
    {"DigitIsNoSwitchValue", "[general]\npcx=1 pause=yes locked=nope\n",
     [] {
         // A digit is not a switch value, so pcx=1 is reported, while pause=yes and locked=nope
         // after it on the line still apply.
         EXPECT_EQ(settings.pcx, 1);
         EXPECT_EQ(settings.pause, 1);
         EXPECT_EQ(settings.locked, 0);
     },
     bad_data("general", "pcx", "1"), 1},
    {"SeveralEntriesOnOneLineNoFinalLineFeed", "[General]\r\nrefresh=on\tlocked=y",
     [] {
         // CR LF ends the header, a tab separates entries and the last entry is read without a
         // final line feed; the section name matches in any case.
         EXPECT_EQ(settings.refresh, 1);
         EXPECT_EQ(settings.locked, 1);
     },
     "", 0},
    {"HeaderWithTrailingText", "[general] anything\nrefresh=on\n",
     [] { EXPECT_EQ(settings.refresh, 1); }, "", 0},
    {"HeaderAfterBlankIsAToken", " [general]\nrefresh=on\n", [] { EXPECT_EQ(settings.refresh, 0); },
     "Bad Config Area\nBad Config Area", 0},
    {"EntryBeforeAnyHeader", "refresh=on\n[general]\nlocked=on\n",
     [] {
         // An entry before any header is refused with Bad Config Area. A header with a blank in
         // front is likewise just a token, so that case shows the message twice and loses its
         // refresh=on.
         EXPECT_EQ(settings.refresh, 0);
         EXPECT_EQ(settings.locked, 1);
     },
     "Bad Config Area", 0},
    {"BackslashJoinsNextLine", "[general]\ntable_file=ab\\\n   cd refresh=on\n",
     [] {
         // The backslash joins the next line with its leading blanks dropped, giving abcd, and
         // refresh=on after it is a separate entry.
         EXPECT_STREQ(settings.table_file, "abcd");
         EXPECT_EQ(settings.refresh, 1);
     },
     "", 0},
    {"HeaderInsideJoinIsHandled", "[startup]\nmintime=5\\\n[general]\n0 refresh=on\n",
     [] {
         // The header line inside the join still switches to [general]. The joined text "50" then
         // lands under a section where mintime is bad data, so mintime keeps the 200 it held.
         EXPECT_EQ(settings.mintime, 200);
         EXPECT_EQ(settings.refresh, 1);
     },
     bad_data("general", "mintime", "50"), 1},
    {"EndOfFileAfterJoin", "[general]\nrefresh=on\ntable_file=ab\\",
     [] {
         // A join cut off by the end of the file reports the entry as BADARG and table_file stays
         // empty, while the earlier refresh=on holds.
         EXPECT_EQ(settings.refresh, 1);
         EXPECT_STREQ(settings.table_file, "");
     },
     "ERROR - BADARG table_file=ab", 0},
    {"KeyLongerThan20StopsReading", "[general]\nrefresh=on\nabcdefghijklmnopqrstu=on\nlocked=on\n",
     [] {
         // A key of 21 characters stops reading the file, so locked=on after it is lost; in the
         // next case a 20-character key before ':=' only costs a bad-data message and reading goes
         // on.
         EXPECT_EQ(settings.refresh, 1);
         EXPECT_EQ(settings.locked, 0);
     },
     "ERROR - BADARG abcdefghijklmnopqrstu=on", 0},
    {"KeyOf20AfterColonIsOnlyBadData", "[general]\nabcdefghijklmnopqrst:=on\nlocked=on\n",
     [] { EXPECT_EQ(settings.locked, 1); }, bad_data("general", "abcdefghijklmnopqrst", "on"), 1},
    {"UnknownSectionSkipsItsLines", "[general]\n[colours]\nrefresh=on\n[startup]\nmintime=5\n",
     [] {
         // An unknown section skips its lines up to the next header, whose mintime=5 then applies.
         EXPECT_EQ(settings.refresh, 0);
         EXPECT_EQ(settings.mintime, 5);
     },
     "Unknown section: [colours]", 0},
    {"CtrlZEndsTheFile", "[general]\nrefresh=on\x1alocked=on\n",
     [] {
         // Ctrl-Z (0x1A) ends the file even in mid-line.
         EXPECT_EQ(settings.refresh, 1);
         EXPECT_EQ(settings.locked, 0);
     },
     "", 0},
    {"AudioPortIsHexadecimal", "[general]\naudio_port=22A audio_irq=7 audio_dma16=-5\n",
     [] {
         // audio_port is hexadecimal, 22A giving 0x22A, while the IRQ is decimal and the 16-bit
         // DMA keeps a negative value. The cases after this show 240 read as 0x240, a non-hex
         // character as bad data and an empty value as 0.
         EXPECT_EQ(settings.audio_port, 0x22A);
         EXPECT_EQ(settings.audio_irq, 7);
         EXPECT_EQ(settings.audio_dma16, -5);
     },
     "", 0},
    {"AudioPort240", "[general]\naudio_port=240\n", [] { EXPECT_EQ(settings.audio_port, 0x240); },
     "", 0},
    {"AudioPortEmptyIsZeroOtherCharactersBad", "[general]\naudio_port=2g0\naudio_port=\n",
     [] { EXPECT_EQ(settings.audio_port, 0); }, bad_data("general", "audio_port", "2g0"), 1},
    {"WordValues", "[general]\nsoundcard=GUS source=mike personal=never vu_rate=44100\n",
     [] {
         // Words map to numbers: GUS to 1, mike to 2, never to 0. vu_rate takes 44100 unchanged,
         // and an unknown word such as sb16 leaves soundcard at -1 with a bad-data message.
         EXPECT_EQ(settings.soundcard, 1);
         EXPECT_EQ(settings.source, 2);
         EXPECT_EQ(settings.personal, 0);
         EXPECT_EQ(settings.vu_rate, 44100);
     },
     "", 0},
    {"UnknownWord", "[general]\nsoundcard=sb16\n", [] { EXPECT_EQ(settings.soundcard, -1); },
     bad_data("general", "soundcard", "sb16"), 1},
    {"StartupLimits",
     "[startup]\nmintime=0 randtime=40000 cdtrack=0 quiet=-4 beatlevel=-1 palette=-3\n",
     [] {
         // These limits differ from the command line: mintime 0 and cdtrack 0 both become 1,
         // randtime 40000 is cut to 32000, and negative quiet, beatlevel and palette become 0.
         EXPECT_EQ(settings.mintime, 1);
         EXPECT_EQ(settings.randtime, 32000);
         EXPECT_EQ(settings.cdtrack, 1);
         EXPECT_EQ(settings.quiet, 0);
         EXPECT_EQ(settings.beatlevel, 0);
         EXPECT_EQ(settings.palette, 0);
     },
     "", 0},
    {"EffectLettersOnly", "[startup]\nwave=7 flame=C display=b\n",
     [] {
         // Effects are given by letter only: wave=7 leaves 0, flame=C gives 2 and display=b gives
         // 1, so case does not matter and A counts as 0.
         EXPECT_EQ(settings.wave, 0);
         EXPECT_EQ(settings.flame, 2);
         EXPECT_EQ(settings.display, 1);
     },
     "", 0},
    {"VersionWarning", "[general]\nversion=520\nversion=530\n", [] {},
     "WARNING\nINI file is version:520  Morvane is version:530\n Press a key to continue", 1},
    {"DebugKeyAndTrace", "[startup]\ndebug=on mintime=9\n[general]\nlocked=y\n",
     [] {
         // debug=on starts the trace, which then echoes each later section and value. debug is
         // also accepted under [waves], where off clears it and 2 is bad data.
         EXPECT_EQ(settings.debug, 1);
         EXPECT_EQ(settings.mintime, 9);
     },
     "\n---  Entering Debug Mode ---\nSection == [startup]\n  mintime set to '9'\n"
     "Section == [general]\n  locked turned On",
     0},
    {"DebugOffAndBadDebug", "[waves]\ndebug=off debug=2\n", [] { EXPECT_EQ(settings.debug, 0); },
     bad_data("waves", "debug", "2"), 1},
    {"EffectFlags", "[waves]\nwave-a=off\n[flames]\nflame-a=no\n[displays]\ndisp-a=n\n",
     [] {
         // wave-a, flame-a and disp-a each clear the enabled flag of entry 0 of their table, and
         // turning it on again gives 0xFF. A letter past the table or a missing letter adds its
         // own message before the bad-data one.
         EXPECT_EQ(wave_table[0].enabled, 0);
         EXPECT_EQ(flame_table[0].enabled, 0);
         EXPECT_EQ(display_table[0].enabled, 0);
     },
     "", 0},
    {"EffectFlagOnAgain", "[waves]\nwave-a=off wave-a=on\n",
     [] { EXPECT_EQ(wave_table[0].enabled, 0xFF); }, "", 0},
    {"EffectLetterOutOfRange", "[waves]\nwave-z=off\n",
     [] { EXPECT_EQ(wave_table[0].enabled, 0xFF); },
     "Bad Wave Code\n" + bad_data("waves", "wave-z", "off"), 1},
    {"EffectKeyWithoutLetter", "[displays]\ndisp-=off\n", [] {},
     "Bad Display mode Number\n" + bad_data("displays", "disp-", "off"), 1},
    {"EffectNeedsSwitchValue", "[flames]\nflame-a=1 flames=on\n",
     [] { EXPECT_EQ(flame_table[0].enabled, 0xFF); },
     bad_data("flames", "flame-a", "1") + "\n" + bad_data("flames", "flames", "on"), 2},
    {"OldiniLines",
     "[oldini]\noldini=1_2_3_4_5_6_7_8_9_10_11_12_13_14_15_16_17_44100_19_20\n"
     "oldini=1_2_3_4_5_6_7_8_9_10_11_12_13_14_15_16_17_18_19\n",
     [] {
         // A line of 20 underscore-separated values is saved, and one of 19 is refused whole. The
         // stored 44100 only compares equal after a cast to std::uint16_t. Any other key under
         // [oldini] is bad data.
         EXPECT_EQ(saved_count, 1);
         EXPECT_EQ(static_cast<std::uint16_t>(saved_settings[0].values[17]), 44100);
         EXPECT_EQ(saved_settings[0].values[19], 20);
     },
     "Bad INI line: 1_2_3_4_5_6_7_8_9_10_11_12_13_14_15_16_17_18_19", 0},
    {"OldiniOtherKey", "[oldini]\nrefresh=on\n", [] { EXPECT_EQ(settings.refresh, 0); },
     bad_data("oldini", "refresh", "on"), 1},
};

class IniCaseTest : public ConfigTest, public ::testing::WithParamInterface<IniCase> {};

// Each instance starts from the fixture's settings; host.waits counts the pauses for a key during
// ini_read.
TEST_P(IniCaseTest, ReadsAsExpected) {
    const IniCase& c = GetParam();
    write_file("MORVANE.INI", c.file);
    ini_read("MORVANE.INI");
    c.check();
    EXPECT_EQ(screen(), c.screen);
    EXPECT_EQ(host.waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(Ini, IniCaseTest, ::testing::ValuesIn(ini_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using IniTest = ConfigTest;

TEST_F(IniTest, LongTokensStopAt1000Characters) {
    // 999 characters (joined over two lines, each under 512) are one good token.
    write_file("MORVANE.INI",
               "[startup]\nwave=" + std::string(500, 'c') + "\\\n" + std::string(494, 'c') + "\n");
    // wave= (5) plus 500 and 494 characters make one 999-character token across the join; it
    // starts with c, so wave is 2.
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.wave, 2);
    EXPECT_EQ(screen(), "");

    // The 1000th character stops the reader; the message shows the first 999.
    reset_settings();
    // 5 + 500 + 495 = 1000 characters, and the split at 505 keeps both lines under 512. The 1000th
    // character stops the whole read, so wave stays 0 and the [general] entry is never reached.
    const std::string token = "wave=" + std::string(500, 'c') + std::string(495, 'd');
    write_file("MORVANE.INI", "[startup]\n" + token.substr(0, 505) + "\\\n" + token.substr(505) +
                                  "\n[general]\nrefresh=on\n");
    ini_read("MORVANE.INI");
    EXPECT_EQ(screen_run(), "ERROR - BADARG " + token.substr(0, 999));
    EXPECT_EQ(settings.wave, 0);
    EXPECT_EQ(settings.refresh, 0);
}

TEST_F(IniTest, LinesLongerThan512AreCut) {
    // The cut puts "locked=on" at the start of the second piece of the line.
    write_file("MORVANE.INI", "[general]\n" + std::string(503, ' ') + "pause=on;locked=on\n");
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.pause, 1);
    EXPECT_EQ(settings.locked, 1);
    EXPECT_EQ(screen(), "");
}

TEST_F(IniTest, EndlessJoinedLinesNeverOverrun) {
    std::string file = "[general]\n";
    // 40 joined lines of 100 characters would make a 4000-character token; the reader stops at 999
    // of them.
    for (int i = 0; i < 40; ++i) {
        file += std::string(100, 'x') + "\\\n";
    }
    write_file("MORVANE.INI", file);
    ini_read("MORVANE.INI");
    EXPECT_EQ(screen_run(), "ERROR - BADARG " + std::string(999, 'x'));
}

TEST_F(IniTest, OverlongFileNameIsRefused) {
    const std::string name(300, 'f');
    // A 300-character name is refused with one key wait and string_file stays empty, while the
    // entry after it on the same line is still read.
    write_file("MORVANE.INI", "[general]\nstring_file=" + name + " table_file=ok.tab\n");
    ini_read("MORVANE.INI");
    EXPECT_STREQ(settings.string_file, "");
    EXPECT_STREQ(settings.table_file, "ok.tab");
    EXPECT_EQ(host.waits, 1);
}

TEST_F(IniTest, MissingFileChangesNothing) {
    // A value set before the call survives when no file exists.
    settings.mintime = 123;
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.mintime, 123);
    EXPECT_EQ(screen(), "");
}

TEST_F(IniTest, FileNameIsCaseInsensitive) {
    // The file is found though the name written and the name asked for differ in case.
    write_file("morvane.ini", "[general]\nlocked=on\n");
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.locked, 1);
}

TEST_F(IniTest, CurrentDirectoryThenEachPathDirectory) {
    write_file("second/MORVANE.INI", "[general]\nlocked=on\n");
    write_file("third/MORVANE.INI", "[general]\npause=on\n");
    // The PATH holds a missing directory, an empty entry and a trailing slash. The first directory
    // holding the file wins, so third's pause=on is never read.
    machine().dos().setenv(
        "PATH", "/nonexistent::" + (dir() / "second/").string() + ":" + (dir() / "third").string());
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.locked, 1);
    EXPECT_EQ(settings.pause, 0);

    reset_settings();
    // Once the file exists in the current directory it is read instead, and second's locked=on no
    // longer applies.
    write_file("MORVANE.INI", "[general]\nrefresh=on\n");
    ini_read("MORVANE.INI");
    EXPECT_EQ(settings.refresh, 1);
    EXPECT_EQ(settings.locked, 0);
}

TEST_F(IniTest, RootedNameIsUsedAsItStands) {
    write_file("elsewhere/custom.ini", "[general]\nlocked=on\n");
    // A full path is opened as given.
    ini_read((dir() / "elsewhere/custom.ini").string().c_str());
    EXPECT_EQ(settings.locked, 1);

    reset_settings();
    // PATH now names the file's own directory, so locked staying 0 can only come from the name not
    // being searched for.
    machine().dos().setenv("PATH", (dir() / "elsewhere").string());
    ini_read("C:\\custom.ini");  // a drive name is not searched for along PATH
    EXPECT_EQ(settings.locked, 0);
}

TEST(IniSwitchValue, Words) {
    // on, yes and y give 1, and off and nope give 0; a longer word, a digit or true gives -1.
    EXPECT_EQ(ini_switch_value("on"), 1);
    EXPECT_EQ(ini_switch_value("yes"), 1);
    EXPECT_EQ(ini_switch_value("y"), 1);
    EXPECT_EQ(ini_switch_value("off"), 0);
    EXPECT_EQ(ini_switch_value("nope"), 0);
    EXPECT_EQ(ini_switch_value("onx"), -1);
    EXPECT_EQ(ini_switch_value("1"), -1);
    EXPECT_EQ(ini_switch_value("true"), -1);
    EXPECT_EQ(ini_switch_value(""), -1);
}

}  // namespace
