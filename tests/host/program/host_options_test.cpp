/*
 * Tests parse_host_options, which takes the whole argument list, moves the options the host owns
 * into a HostOptions, leaves every other argument in rest in its first order, and reports failure
 * through its bool result and an error string. The parse helper gathers those four outputs into
 * one value, so each case is a single call. The cases cover arguments passed through, suggestions
 * for mistyped long options, the bare "--" and existing files named like options, each value
 * landing in its field, refused values, Sound Blaster resource checks, recording settings and the
 * help text.
 */
#include "host/program/host_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace {

using Args = std::vector<std::string>;

// One parse result: ok is the return value of parse_host_options, and options, rest and error hold
// whatever it wrote into them.
struct Parsed {
    bool ok;
    host::HostOptions options;
    Args rest;
    std::string error;
};

Parsed parse(const Args& args) {
    Parsed p;
    p.ok = host::parse_host_options(args, p.options, p.rest, p.error);
    return p;
}

// The host options are removed and everything else stays in order: short options such as -D, a
// non-host option's value such as the "5" after -w, a lone "-" and file names.
TEST(HostOptions, HostOptionsAreTakenOutAndEverythingElseKeptInOrder) {
    const struct {
        Args in;
        Args rest;
    } cases[] = {
        {{"morvane", "-D", "--headless", "-w", "5"}, {"morvane", "-D", "-w", "5"}},
        {{"morvane", "-lm", "--fps=25", "song.flac"}, {"morvane", "-lm", "song.flac"}},
        // A bare "--" is Morvane's; what follows it is passed on untouched.
        {{"morvane", "--quit-after=2", "--", "--headless", "track.wav"},
         {"morvane", "--", "--headless", "track.wav"}},
        {{"morvane", "-", "--no-vesa", "file.wav"}, {"morvane", "-", "file.wav"}},
        {{"--headless"}, {"--headless"}},  // argv[0] is never an option
    };
    // rest is compared whole, so a dropped, added or reordered argument each fails the case.
    for (const auto& c : cases) {
        const Parsed p = parse(c.in);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.rest, c.rest);
    }
}

// An unknown --word is an error naming the nearest host option, whatever follows it.
TEST(HostOptions, UnknownOptionsNameTheNearestKnownOne) {
    // Error texts are compared exactly. The cases show what counts as near: a typo, a wrong letter
    // case (--Headless), a missing hyphen (--noautoplay), or a prefix such as --rec, which starts
    // both record and record-size and is given the shorter. --no- and --zz get no guess. Only the
    // first unknown option is reported, even when a valid --headless follows it.
    const struct {
        Args in;
        std::string error;
    } cases[] = {
        {{"morvane", "--hedless", "-L"}, "unknown option --hedless (did you mean --headless?)"},
        {{"morvane", "--recrod=out.mp4"}, "unknown option --recrod (did you mean --record?)"},
        {{"morvane", "--help-me"}, "unknown option --help-me (did you mean --help?)"},
        {{"morvane", "--Headless"}, "unknown option --Headless (did you mean --headless?)"},
        {{"morvane", "--fulscreen"}, "unknown option --fulscreen (did you mean --fullscreen?)"},
        {{"morvane", "--noautoplay"}, "unknown option --noautoplay (did you mean --no-autoplay?)"},
        {{"morvane", "--quit-afer=3"}, "unknown option --quit-afer (did you mean --quit-after?)"},
        {{"morvane", "--verison"}, "unknown option --verison (did you mean --version?)"},
        {{"morvane", "--scal=2"}, "unknown option --scal (did you mean --scale?)"},
        {{"morvane", "--recordsize=8x8"},
         "unknown option --recordsize (did you mean --record-size?)"},
        // The start of one option's name, or of names that all begin with the shortest.
        {{"morvane", "--fullscr"}, "unknown option --fullscr (did you mean --fullscreen?)"},
        {{"morvane", "--rec=a.mp4"}, "unknown option --rec (did you mean --record?)"},
        // Nothing near: no guess, and short words are not stretched to a name.
        {{"morvane", "--no-"}, "unknown option --no- (see morvane --help)"},
        {{"morvane", "--xyzzy"}, "unknown option --xyzzy (see morvane --help)"},
        {{"morvane", "--cdd"}, "unknown option --cdd (did you mean --cd?)"},
        {{"morvane", "--zz"}, "unknown option --zz (see morvane --help)"},
        {{"morvane", "--bogus=1", "--headless"}, "unknown option --bogus (see morvane --help)"},
    };
    // c.in[1] is the unknown word, printed so a failing case names itself.
    for (const auto& c : cases) {
        const Parsed p = parse(c.in);
        EXPECT_FALSE(p.ok) << c.in[1];
        EXPECT_EQ(p.error, c.error);
    }
}

// After a bare "--" nothing is a host option, so a real file named like one reaches the disc;
// before it, an existing file of that name is passed on too.
TEST(HostOptions, FilesNamedLikeOptionsPass) {
    // Parsing stops at "--": --headless before it is applied, while --fps=9 after it is passed on,
    // so fps keeps its default 30.
    const Parsed after = parse({"morvane", "--headless", "--", "--hedless", "--fps=9"});
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.rest, (Args{"morvane", "--", "--hedless", "--fps=9"}));
    EXPECT_TRUE(after.options.headless);
    EXPECT_EQ(after.options.fps, 30);

    // Before "--", an unknown option is passed on when a file of that name exists in the current
    // directory. The test moves into the temporary directory for one parse and moves back before
    // asserting, so a failed check cannot leave later tests in the wrong directory.
    const TempDirectory directory;
    directory.write("--hedless", "");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path());
    const Parsed before = parse({"morvane", "--hedless"});
    std::filesystem::current_path(previous);
    ASSERT_TRUE(before.ok) << before.error;
    EXPECT_EQ(before.rest, (Args{"morvane", "--hedless"}));
}

TEST(HostOptions, ValuesReachTheirFields) {
    // Every value option in one run. Times in seconds become nanoseconds: --quit-after=2.25 gives
    // 2'250'000'000, and the snap at 2.5 keeps its text "2.5" next to its time 2'500'000'000.
    const Parsed p =
        parse({"morvane", "--headless", "--keys=1.5:w,3:alt+c", "--quit-after=2.25", "--snap=1,2.5",
               "--out=o", "--screens=s", "--record=v.y4m", "--fps=25", "--scale=3", "--fullscreen",
               "--epoch=1000", "--cpu=286", "--no-vesa", "--no-mouse", "--no-xms", "--vga-speed=0",
               "--line=tone:440", "--mic=silence"});
    ASSERT_TRUE(p.ok) << p.error;
    const host::HostOptions& o = p.options;
    EXPECT_TRUE(o.headless);
    ASSERT_EQ(o.keys.size(), 2u);
    // The key codes are the ones key_for_name returns in key_names_test: "w" gives 0x1177 and
    // "alt+c" gives 0x2E00.
    EXPECT_EQ(o.keys[0].time, 1'500'000'000u);
    EXPECT_EQ(o.keys[0].code, 0x1177);
    EXPECT_EQ(o.keys[1].code, 0x2E00);
    // quit_after_given is a separate flag, so asking for a quit at time zero can be told apart
    // from no request at all.
    EXPECT_TRUE(o.quit_after_given);
    EXPECT_EQ(o.quit_after, 2'250'000'000u);
    ASSERT_EQ(o.snaps.size(), 2u);
    EXPECT_EQ(o.snaps[1].text, "2.5");
    EXPECT_EQ(o.snaps[1].time, 2'500'000'000u);
    EXPECT_EQ(o.out_dir, "o");
    EXPECT_EQ(o.screens_dir, "s");
    EXPECT_EQ(o.record, "v.y4m");
    EXPECT_EQ(o.fps, 25);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.epoch, 1000);
    EXPECT_EQ(o.cpu, pc::CpuClass::i286);
    EXPECT_FALSE(o.vesa);
    EXPECT_FALSE(o.mouse);
    EXPECT_FALSE(o.xms);
    // Zero is an accepted vga-speed, while -1 is refused in the next test.
    EXPECT_EQ(o.vga_speed, 0u);
    EXPECT_EQ(o.line, "tone:440");
    EXPECT_EQ(o.mic, "silence");
    // Only argv[0] is left, which shows that every other argument was host-owned.
    EXPECT_EQ(p.rest, (Args{"morvane"}));
}

TEST(HostOptions, BadValuesAreRefusedWithAMessage) {
    // Each entry must fail with a non-empty message. Among them: zero, non-numeric or missing
    // numbers; an unknown card, CPU or extension; odd or malformed sizes; flags given a value
    // (--headless=1, --each-track=1); --loudness without a recording or with a .y4m one; and
    // --track at 0 or 100, while 12 is accepted later.
    const Args bad[] = {
        {"morvane", "--fps=0"},
        {"morvane", "--fps=abc"},
        {"morvane", "--fps"},
        {"morvane", "--scale=0"},
        {"morvane", "--cpu=586"},
        {"morvane", "--epoch=-5"},
        {"morvane", "--keys=1:nokey"},
        {"morvane", "--keys=x:a"},
        {"morvane", "--keys=1"},
        {"morvane", "--quit-after=soon"},
        {"morvane", "--snap=1,,2"},
        {"morvane", "--headless=1"},
        {"morvane", "--line=tone:0"},
        {"morvane", "--mic=speaker"},
        {"morvane", "--line=file:"},
        {"morvane", "--vga-speed=-1"},
        {"morvane", "--card=sb99"},
        {"morvane", "--record="},
        {"morvane", "--record=out.avi"},
        {"morvane", "--record=mp4"},
        {"morvane", "--record-size=641x480"},
        {"morvane", "--record-size=640"},
        {"morvane", "--record-size=8x8"},
        {"morvane", "--record-size=640x480x2"},
        {"morvane", "--snap-size=641x480"},
        {"morvane", "--quality=best"},
        {"morvane", "--quality=18"},
        {"morvane", "--from-first-picture=yes"},
        {"morvane", "--record-size=portrait"},
        {"morvane", "--snap-size=1080p"},
        {"morvane", "--record=a.mp4", "--loudness=loud"},
        {"morvane", "--record=a.mp4", "--loudness=0"},
        {"morvane", "--loudness=-14"},
        {"morvane", "--record=a.y4m", "--loudness=-14"},
        {"morvane", "--track=0"},
        {"morvane", "--track=100"},
        {"morvane", "--each-track=1"},
    };
    // Only a non-empty error is checked here, not its wording; args[1] names the failing case.
    for (const Args& args : bad) {
        const Parsed p = parse(args);
        EXPECT_FALSE(p.ok) << args[1];
        EXPECT_FALSE(p.error.empty()) << args[1];
    }
}

TEST(HostOptions, SoundBlasterResourcesMustBeOnesTheModelOffers) {
    const struct {
        Args args;
        bool ok;
    } kCases[] = {
        {{"morvane", "--sb=A2"}, false},  // inside the DMA controller
        {{"morvane", "--sb=A300"}, false},
        {{"morvane", "--sb=A225"}, false},
        {{"morvane", "--sb=I0"}, false},  // timer
        {{"morvane", "--sb=I1"}, false},  // keyboard
        {{"morvane", "--sb=D2"}, false},  // floppy
        {{"morvane", "--sb=H4"}, false},
        {{"morvane", "--sb=D0,H3"}, false},
        {{"morvane", "--sb=A210,I10,D3,H7"}, true},
        {{"morvane", "--sb=A280,I2,D0,H6"}, true},
        {{"morvane", "--sb=I3", "--card=sbpro"}, false},
        {{"morvane", "--sb=I10", "--card=sb2"}, false},  // an 8-bit card has no IRQ 10
        {{"morvane", "--card=sb1", "--sb=I3"}, true},
        {{"morvane", "--card=none", "--sb=I0"}, true},  // no card, nothing to set
    };
    for (const auto& c : kCases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.ok, c.ok) << c.args[1] << " " << p.error;
    }
    // The exact message for a refused setting lists everything the default model offers.
    const Parsed timer = parse({"morvane", "--sb=I0"});
    EXPECT_EQ(timer.error,
              "--sb: I0 is not a setting the sb16 offers: ports A210 to A280 in steps of 10, "
              "IRQ I2, I5, I7 or I10, DMA D0, D1 or D3, 16-bit DMA H5, H6 or H7");
}

TEST(HostOptions, VideoFileAndSize) {
    // A WxH --record-size fills record_width and record_height.
    Parsed p = parse({"morvane", "--record=song.webm", "--record-size=1920x1440"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.record, "song.webm");
    EXPECT_EQ(p.options.record_width, 1920);
    EXPECT_EQ(p.options.record_height, 1440);
    // Defaults for a recording: 640x480, good quality, from_first_picture off, and snap_width 0
    // when no --snap-size is given.
    p = parse({"morvane", "--record=a.mp4"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.record_width, 640);
    EXPECT_EQ(p.options.record_height, 480);
    EXPECT_EQ(p.options.quality, host::VideoQuality::good);
    EXPECT_FALSE(p.options.from_first_picture);
    EXPECT_EQ(p.options.snap_width, 0);
    // Extensions in any case; the other settings of a render.
    for (const char* name : {"CLIP.MP4", "Clip.Mkv", "a.WebM", "frames.Y4M"}) {
        // Each name has to be accepted, so the extension check ignores letter case.
        EXPECT_TRUE(parse({"morvane", std::string("--record=") + name}).ok) << name;
    }
    p = parse({"morvane", "--quality=small", "--from-first-picture", "--snap-size=640x480"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.quality, host::VideoQuality::small);
    EXPECT_TRUE(p.options.from_first_picture);
    EXPECT_EQ(p.options.snap_width, 640);
    EXPECT_EQ(p.options.snap_height, 480);
    EXPECT_EQ(parse({"morvane", "--quality=high"}).options.quality, host::VideoQuality::high);
    // The sizes of video sites by name, and what goes with them.
    const struct {
        const char* name;
        int width, height;
    } kNamed[] = {{"1080p", 1920, 1080}, {"vertical", 1080, 1920}, {"square", 1080, 1080}};
    // Each named size sets both dimensions and also turns panel on.
    for (const auto& named : kNamed) {
        p = parse({"morvane", std::string("--record-size=") + named.name});
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.record_width, named.width) << named.name;
        EXPECT_EQ(p.options.record_height, named.height) << named.name;
        EXPECT_TRUE(p.options.panel);
    }
    // With an .mkv recording, --loudness takes a decimal such as -14.5 and sets loudness_given,
    // and --no-panel turns the panel off.
    p = parse({"morvane", "--record=a.mkv", "--no-panel", "--loudness=-14.5", "--each-track",
               "--track=12"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.options.panel);
    EXPECT_TRUE(p.options.loudness_given);
    EXPECT_DOUBLE_EQ(p.options.loudness, -14.5);
    EXPECT_TRUE(p.options.each_track);
    EXPECT_EQ(p.options.track, 12);
}

TEST(HostOptions, HelpListsMorvaneAndHostOptions) {
    // help_text takes the program name and lists the program's own short options (-D, -w N, -q
    // FILE) along with the host options.
    const std::string help = host::help_text("morvane");
    for (const char* word :
         {"-D",        "-w N",       "-q FILE",      "--headless",    "--keys=",
          "--record=", "--line=",    "--list-audio", "--version",     "--no-xms",
          "--sb=",     "--cd=",      "--no-cdrom",   "--no-autoplay", "Ctrl+E",
          "vertical",  "--no-panel", "--each-track", "--track=N",     "--loudness="}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
