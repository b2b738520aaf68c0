/*
 * Turns the program's argument list into HostOptions and passes everything that is not a host
 * option on, in order, as `rest` for Morvane. Each argument is sorted by its shape: single-dash
 * words, short ones and anything after a bare "--" go straight to `rest`, while a "--name" is
 * matched against a table of value-less flags and then against the names that need "=value". Each
 * valued option is checked on the spot by a small parser here or by a pc/host helper, and the
 * first failure returns false with a message in `error`. After the loop, settings that depend on
 * several options are checked together. The usage text that documents both Morvane's and the
 * host's options is also built here.
 */
#include "host/program/host_options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>

#include "host/program/option_suggestion.h"
#include "host/recording/recording.h"

namespace host {
namespace {

// Accepts only a string that is wholly one integer of type Int: "12" gives 12, while "12a" (end
// stops at 'a'), "" and " 12" give nullopt, as does a value that overflows Int. For unsigned types
// a leading minus fails too.
template <typename Int>
std::optional<Int> parse_integer(const std::string& text) {
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Splits on commas and keeps each item's text beside its time; FrontEnd names the file "snap-" +
// text + ".png", so "1.5" becomes snap-1.5.png. `snaps` is cleared first, so a later --snap
// replaces an earlier one. Example "1,2.5": item "1" ends at the comma, then "2.5" runs to the end
// of the text.
bool parse_snaps(const std::string& text, std::vector<SnapTime>& snaps, std::string& error) {
    snaps.clear();
    std::size_t at = 0;
    // The loop runs while `at` is at most the size, so a trailing comma still yields an empty last
    // item, which goes to parse_seconds like any other.
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        const std::string item = text.substr(at, comma - at);
        const auto time = parse_seconds(item);
        if (!time) {
            error = "bad snapshot time \"" + item + "\"";
            return false;
        }
        snaps.push_back({item, *time});
        // After the last item `comma` is text.size(), so `at` moves one past the end and the loop
        // stops.
        at = comma + 1;
    }
    return true;
}

// The sizes of videos for where they are posted, by name.
struct NamedSize {
    const char* name;
    int width, height;
};
// Only --record-size looks these names up; --snap-size takes WxH alone.
constexpr NamedSize kNamedSizes[] = {
    {"1080p", 1920, 1080},
    {"vertical", 1080, 1920},
    {"square", 1080, 1080},
};

// "WxH": an even size from 16x16 to 7680x4320.
bool parse_size(const std::string& text, int& width, int& height) {
    // Splits at the first lowercase 'x' only. With no 'x' the height is nullopt and the size is
    // refused. Example "1280x960" gives w 1280 and h 960, which pass; "641x480" fails on the odd
    // width. On failure `width` and `height` are left as they were.
    const std::size_t x = text.find('x');
    const auto w = parse_integer<int>(text.substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : parse_integer<int>(text.substr(x + 1));
    if (!w || !h || *w < 16 || *h < 16 || *w > 7680 || *h > 4320 || *w % 2 != 0 || *h % 2 != 0) {
        return false;
    }
    width = *w;
    height = *h;
    return true;
}

// Only validates the spec; the caller stores the text itself. "file:" and "device:" need at least
// one more character after the prefix. "tone:440" passes, while "tone:", "tone:0" and
// "tone:100001" are refused.
bool parse_audio_spec(const std::string& text, std::string& error) {
    if (text == "silence" || text == "demo" || text == "default" || text == "monitor" ||
        text.rfind("file:", 0) == 0 || text.rfind("device:", 0) == 0) {
        if ((text == "file:" || text == "device:")) {
            error = "\"" + text + "\" needs a name";
            return false;
        }
        return true;
    }
    if (text.rfind("tone:", 0) == 0) {
        const auto hz = parse_integer<int>(text.substr(5));
        if (hz && *hz > 0 && *hz <= 100000) {
            return true;
        }
        error = "bad tone frequency in \"" + text + "\"";
        return false;
    }
    error = "bad audio source \"" + text +
            "\" (use file:PATH, tone:HZ, demo, silence, device:NAME, default or monitor)";
    return false;
}

}  // namespace

// `options` is not reset, so fields keep what they held unless an argument sets them. Repeated
// options overwrite each other, except --keys, which appends. The function returns at the first
// bad argument, leaving earlier ones applied.
bool parse_host_options(const std::vector<std::string>& args, HostOptions& options,
                        std::vector<std::string>& rest, std::string& error) {
    rest.clear();
    bool passing = false;  // after a bare "--": everything goes to Morvane
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // args[0] (the program name), single-dash options such as "-lm" and anything shorter than
        // three characters, including "--" itself, all belong to Morvane.
        if (i == 0 || passing || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            // The bare "--" is passed on as well, so Morvane also sees where its options end;
            // every later argument skips parsing.
            passing = passing || (i > 0 && arg == "--");
            rest.push_back(arg);
            continue;
        }
        // "--fps=30" gives name "fps" and value "30". "--fps" has no value, and "--fps=" has an
        // empty one, which is refused below.
        const std::size_t equals = arg.find('=');
        const std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const bool has_value = equals != std::string::npos;
        const std::string value = has_value ? arg.substr(equals + 1) : std::string();

        // Each flag writes `set_to` into the option it points at, so the "no-" flags clear a
        // setting whose default is on.
        struct Flag {
            const char* name;
            bool* target;
            bool set_to;
        };
        const Flag flags[] = {
            {"headless", &options.headless, true},
            {"fullscreen", &options.fullscreen, true},
            {"no-vesa", &options.vesa, false},
            {"no-mouse", &options.mouse, false},
            {"no-xms", &options.xms, false},
            {"list-audio", &options.list_audio, true},
            {"no-cdrom", &options.cdrom, false},
            {"no-autoplay", &options.autoplay, false},
            {"help", &options.help, true},
            {"version", &options.version, true},
            {"auto-level", &options.auto_level, true},
            {"from-first-picture", &options.from_first_picture, true},
            {"from-desktop", &options.from_desktop, true},
            {"no-playback", &options.playback, false},
            {"no-panel", &options.panel, false},
            {"each-track", &options.each_track, true},
            {"flash-guard", &options.flash_guard, true},
        };
        // The loop does not stop at a match; names in the table are distinct, so at most one entry
        // sets `known`.
        bool known = false;
        for (const Flag& flag : flags) {
            if (name == flag.name) {
                if (has_value) {
                    error = "--" + name + " takes no value";
                    return false;
                }
                *flag.target = flag.set_to;
                known = true;
            }
        }
        if (known) {
            continue;
        }
        // These names, with "mouse" and "cd", are the options that need "=value".
        constexpr const char* kValued[] = {
            "keys",  "quit-after",  "snap",      "out",       "screens",  "record", "fps",
            "scale", "epoch",       "cpu",       "vga-speed", "card",     "sb",     "line",
            "mic",   "record-size", "snap-size", "quality",   "loudness", "track",  "flash-report"};
        bool valued = name == "mouse" || name == "cd";
        for (const char* known_name : kValued) {
            valued = valued || name == known_name;
        }
        if (!valued) {
            // A file of that name is passed on as before; any other --word is a mistake
            // (Morvane would take it as the end of its options and ignore the rest).
            std::error_code ec;
            // The test uses the whole argument, '=' included. If the existence check itself fails,
            // `ec` is set, exists gives false, and the word is reported as unknown.
            if (std::filesystem::exists(arg, ec)) {
                rest.push_back(arg);
                continue;
            }
            // The candidates for a suggestion are every host option name, valued or flag.
            std::vector<std::string> known(std::begin(kValued), std::end(kValued));
            known.insert(known.end(), {"mouse", "cd"});
            for (const Flag& flag : flags) {
                known.emplace_back(flag.name);
            }
            const std::string nearest = nearest_option(name, known);
            // Without '=', substr(0, npos) quotes the whole argument.
            error =
                "unknown option " + arg.substr(0, equals) +
                (nearest.empty() ? " (see morvane --help)" : " (did you mean --" + nearest + "?)");
            return false;
        }
        // Also refuses "--name" for a valued option and "--name=" with nothing after it.
        if (!has_value || value.empty()) {
            error = "--" + name + " needs a value (--" + name + "=...)";
            return false;
        }
        if (name == "keys") {
            std::string why;
            std::vector<ScriptedKey> keys;
            if (!parse_key_script(value, keys, why)) {
                error = "--keys: " + why;
                return false;
            }
            // Keys are appended in the order given, so several --keys options add up.
            options.keys.insert(options.keys.end(), keys.begin(), keys.end());
        } else if (name == "mouse") {
            std::string why;
            if (!parse_mouse_script(value, options.mouse_events, why)) {
                error = "--mouse: " + why;
                return false;
            }
        } else if (name == "quit-after") {
            const auto time = parse_seconds(value);
            if (!time) {
                error = "--quit-after: bad time \"" + value + "\" (seconds, e.g. 5 or 2.5)";
                return false;
            }
            // quit_after_given marks that a time was set. FrontEnd checks it before using
            // quit_after for the end, the progress total and the run's deadlines.
            options.quit_after_given = true;
            options.quit_after = *time;
        } else if (name == "snap") {
            std::string why;
            if (!parse_snaps(value, options.snaps, why)) {
                error = "--snap: " + why;
                return false;
            }
        } else if (name == "out") {
            options.out_dir = value;
            // out_given records that --out was typed. FrontEnd saves screenshots there only then,
            // and otherwise in the pictures folder, whatever out_dir holds.
            options.out_given = true;
        } else if (name == "flash-report") {
            options.flash_report = value;
        } else if (name == "screens") {
            options.screens_dir = value;
        } else if (name == "record") {
            if (!is_recordable_path(value)) {
                error = "--record: \"" + value +
                        "\" is not a video file name (end it in .mp4, .mkv, .webm or .y4m)";
                return false;
            }
            options.record = value;
        } else if (name == "record-size" || name == "snap-size") {
            // The matched name or the parsed WxH goes into the snapshot pair or the record pair.
            // "--snap-size=1080p" finds no name, fails parse_size, and gets the snapshot form of
            // the message.
            const bool snap = name == "snap-size";
            bool named = false;
            for (const NamedSize& size : kNamedSizes) {
                if (!snap && value == size.name) {
                    options.record_width = size.width;
                    options.record_height = size.height;
                    named = true;
                }
            }
            if (!named && !parse_size(value, snap ? options.snap_width : options.record_width,
                                      snap ? options.snap_height : options.record_height)) {
                error = "--" + name + ": \"" + value +
                        "\" is not an even size from 16x16 to 7680x4320 (e.g. " +
                        (snap ? "640x480)" : "1280x960), or one of 1080p, vertical, square");
                return false;
            }
        } else if (name == "track") {
            // An audio CD has at most 99 tracks, so 0, 100 and text are refused.
            const auto track = parse_integer<int>(value);
            if (!track || *track < 1 || *track > 99) {
                error = "--track: \"" + value + "\" is not a track number from 1 to 99";
                return false;
            }
            options.track = *track;
        } else if (name == "loudness") {
            // strtod must consume the whole value: "-14" passes and "-14dB" does not. "nan"
            // parses, but every comparison with NaN is false, so the range test refuses it.
            char* end = nullptr;
            const double lufs = std::strtod(value.c_str(), &end);
            if (end != value.c_str() + value.size() || !(lufs >= -70.0 && lufs <= -5.0)) {
                error = "--loudness: \"" + value +
                        "\" is not a loudness in LUFS from -70 to -5 (video sites play at -14)";
                return false;
            }
            options.loudness_given = true;
            options.loudness = lufs;
        } else if (name == "quality") {
            bool found = false;
            // The position of the matched name becomes the VideoQuality value, so
            // kVideoQualityNames must list the names in the enum's order.
            for (std::size_t i = 0; i < std::size(kVideoQualityNames); ++i) {
                if (value == kVideoQualityNames[i]) {
                    options.quality = static_cast<VideoQuality>(i);
                    found = true;
                }
            }
            if (!found) {
                error = "--quality: \"" + value + "\" is not one of small, good, high";
                return false;
            }
        } else if (name == "fps") {
            // FrontEnd divides by fps to time each video frame, so 0 must never get through.
            const auto fps = parse_integer<int>(value);
            if (!fps || *fps < 1 || *fps > 240) {
                error = "--fps: \"" + value + "\" is not a frame rate from 1 to 240";
                return false;
            }
            options.fps = *fps;
        } else if (name == "scale") {
            const auto scale = parse_integer<int>(value);
            if (!scale || *scale < 1 || *scale > 16) {
                error = "--scale: \"" + value + "\" is not a window scale from 1 to 16";
                return false;
            }
            options.scale = *scale;
        } else if (name == "epoch") {
            const auto epoch = parse_integer<std::int64_t>(value);
            if (!epoch || *epoch < 0) {
                error = "--epoch: \"" + value + "\" is not a number of seconds since 1970";
                return false;
            }
            options.epoch = *epoch;
        } else if (name == "cpu") {
            const auto cpu = parse_integer<int>(value);
            // The accepted number itself is cast to pc::CpuClass.
            if (!cpu || (*cpu != 86 && *cpu != 186 && *cpu != 286 && *cpu != 386 && *cpu != 486)) {
                error = "--cpu: \"" + value + "\" is not one of 86, 186, 286, 386, 486";
                return false;
            }
            options.cpu = static_cast<pc::CpuClass>(*cpu);
        } else if (name == "vga-speed") {
            // Parsed as unsigned 32-bit, so "-1" and values above 4294967295 are refused; "0" is
            // accepted.
            const auto speed = parse_integer<std::uint32_t>(value);
            if (!speed) {
                error = "--vga-speed: \"" + value + "\" is not a number of bytes per second";
                return false;
            }
            options.vga_speed = *speed;
        } else if (name == "card") {
            // Sets both the card family and the Sound Blaster model; the model's resources are
            // checked only after the loop.
            if (!pc::parse_sound_card(value, options.card_family, options.sound_blaster)) {
                error = "--card: \"" + value +
                        "\" is not one of sb16, sbpro, sb2, sb1, oldsb, gus, pas, none";
                return false;
            }
        } else if (name == "sb") {
            if (!pc::parse_sb_resources(value, options.sound_blaster)) {
                error = "--sb: bad resources \"" + value + "\" (e.g. A220,I5,D1,H5)";
                return false;
            }
        } else if (name == "line" || name == "mic") {
            std::string why;
            // Checked here, then the text is kept as typed for whichever input was named.
            if (!parse_audio_spec(value, why)) {
                error = "--" + name + ": " + why;
                return false;
            }
            (name == "line" ? options.line : options.mic) = value;
        } else if (name == "cd") {
            // The disc path is stored unchecked at this point.
            options.cd = value;
        }
    }
    // A Y4M recording has no sound, so a loudness target only makes sense with an encoded video
    // file.
    if (options.loudness_given &&
        (options.record.empty() || has_extension(options.record, ".y4m"))) {
        error =
            "--loudness applies to the sound of a video: add --record=FILE.mp4 (or .mkv, "
            ".webm)";
        return false;
    }
    // The card model and its resources may come in either order: checked together.
    std::string refused;
    // Runs once after every argument, so "--sb=..." may come before or after "--card=..." and is
    // judged against the final model.
    if (!pc::check_sb_resources(options.sound_blaster, refused)) {
        error = "--sb: " + refused;
        return false;
    }
    return true;
}

// `program` is spliced into the usage line and into the two example commands at the end of the
// text.
std::string help_text(const std::string& program) {
    return "Usage: " + program +
           " [options] [audio files for the CD drive...]\n"
           "\n"
           "Morvane's options (single letters, may be grouped: -lm):\n"
           "  -?          show the usage lines (exit code 1)\n"
           "  -D, -x      debug mode: no sound card, synthetic sound (twice: repeatable run)\n"
           "  -S          Sound Blaster Pro          -G  Gravis UltraSound\n"
           "  -O          old Sound Blaster          -P  Pro AudioSpectrum\n"
           "  -C          CD input                   -L  line input\n"
           "  -M          microphone input           -c N  play CD track N (CD input)\n"
           "  -X          no PCX pictures            -e  no palette files\n"
           "  -i          no built-in palettes       -d  wait for a key before graphics\n"
           "  -l          lock random changes        -m  mono   -s  stereo\n"
           "  -r          wait for the vertical retrace before each frame\n"
           "  -T N        minimum frames of a run    -R N  random extra frames\n"
           "  -Q N        quiet level                -b N  beat frames   -B N  beat level\n"
           "  -V N        input volume               -v N  sample rate (VU rate)\n"
           "  -f N        flame                      -w N  wave      -p N  palette\n"
           "  -q FILE     idle messages file         -t FILE  translation table file\n"
           "  --, -/      end of options\n"
           "\n"
           "Host options (--name or --name=value):\n"
           "  --headless            no window: virtual time, deterministic output\n"
           "  --keys=T:KEY,...      type keys at virtual times, e.g. 1.5:w,3:alt+c,6:esc\n"
           "  --mouse=T:X,Y[,ACTION],...  mouse at virtual times in the driver's 640x200\n"
           "                        grid (text cell X/8, Y/8); ACTION move (default), press,\n"
           "                        release or click, e.g. 2:572,24,click\n"
           "  --quit-after=SECONDS  end the run (Esc, then keys for the closing screens)\n"
           "  --snap=T1,T2,...      PNG snapshots at those times (OUT/snap-T.png)\n"
           "  --snap-size=WxH       size of the snapshots (default: the screen's own;\n"
           "                        640x480 is the 4:3 picture of the window and videos)\n"
           "  --out=DIR             directory for snapshots (default .)\n"
           "  --screens=DIR         dump text screens as UTF-8 (screen-000.txt, ...)\n"
           "  --record=FILE         record a video on machine time: .mp4 (H.264, AAC),\n"
           "                        .mkv (H.264, Opus), .webm (VP9, Opus) with the sound\n"
           "                        the card sampled, or .y4m (pictures only)\n"
           "  --record-size=WxH     size of the video (default 640x480; 1280x960, 1920x1440);\n"
           "                        1080p (1920x1080), vertical (1080x1920) or square\n"
           "                        (1080x1080): a size that is not 4:3 shows the picture\n"
           "                        at 4:3 beside a panel: title, artist, cover and time\n"
           "  --no-panel            leave the panel of such a frame black\n"
           "  --track=N             render track N of the disc alone: it starts the disc\n"
           "                        and its end ends the run\n"
           "  --each-track          with a disc: one video per track, named NN Title.EXT\n"
           "                        beside the --record file, one after another\n"
           "  --loudness=LUFS       bring the video's sound to that loudness (EBU R128;\n"
           "                        -14 for video sites) under -1 dBTP true peak\n"
           "  --fps=N               frame rate of the video (default 30)\n"
           "  --quality=small|good|high   picture quality of .mp4/.mkv/.webm (default good)\n"
           "  --from-first-picture  the video begins at the first picture (not the start-up\n"
           "                        screen), and a song file or the disc starts there\n"
           "  --flash-guard         keep the picture shown and recorded under the flash\n"
           "                        limit for photosensitive viewers (see the manual)\n"
           "  --flash-report=FILE   write the flashes of each second as JSON (renders\n"
           "                        always end with a line saying whether they pass)\n"
           "  --scale=N             window size N x 640x480 (default: a multiple of\n"
           "                        320x240 about 3/4 of the screen's height)\n"
           "  --fullscreen          start full screen (Alt+Enter toggles)\n"
           "  --epoch=SECONDS       time of day at start (default: host clock)\n"
           "  --cpu=86|186|286|386|486   processor class reported (default 486)\n"
           "  --no-vesa             no VESA BIOS (mode 13h only)\n"
           "  --no-mouse            no mouse driver\n"
           "  --no-xms              no extended memory\n"
           "  --vga-speed=BYTES     video memory write speed per second (0 = unlimited)\n"
           "  --card=sb16|sbpro|sb2|sb1|none   sound card model (default sb16)\n"
           "  --card=gus            a Gravis UltraSound (ULTRASND=240,1,1,11,5) instead\n"
           "  --card=pas            a Pro AudioSpectrum instead\n"
           "  --card=oldsb          a first Sound Blaster only the voice driver can use\n"
           "                        (-O uses the voice driver on any Sound Blaster model)\n"
           "  --sb=A220,I5,D1,H5    sound card resources\n"
           "  --line=SPEC, --mic=SPEC   line and microphone inputs: file:PATH, tone:HZ,\n"
           "                        demo (a tune of Morvane's own), silence, device:NAME,\n"
           "                        default, monitor\n"
           "  --auto-level          bring quiet (or loud) input to a steady level before\n"
           "                        the card hears it, for quiet recordings\n"
           "  --no-playback         a song file on --line or --mic is drawn but not played\n"
           "                        to the speakers (in a window it plays, as the CD does)\n"
           "  --from-desktop        as the desktop entry starts it: audio files given are\n"
           "                        the CD and are heard; without any, -L (the desktop's sound)\n"
           "  --list-audio          list audio capture devices\n"
           "  --cd=PATH             the CD drive's disc: a directory (its audio files by\n"
           "                        name), an .m3u playlist, a .cue sheet or an audio file\n"
           "  --no-autoplay         a disc given at start waits for -c N or the CD screen\n"
           "  --no-cdrom            no CD-ROM drive\n"
           "  --help, --version\n"
           "  --                    ends the host options too (then a file named like an\n"
           "                        option can follow)\n"
           "\n"
           "Keys of the window itself (Morvane's keys: F1 in the picture):\n"
           "  F12                   save a screenshot (morvane-DATE-TIME.png in the pictures\n"
           "                        folder, or in --out when given)\n"
           "  Alt+Enter             full screen on or off\n"
           "  Ctrl+E                eject the CD, or put it back\n"
           "  closing the window    end Morvane the orderly way (as Esc does)\n"
           "\n"
           "Play an album: the audio files (or --cd) are a CD in the drive, one track per\n"
           "file; it plays from track 1 by itself, -c N plays track N instead. In the\n"
           "window the CD is heard through the speakers; Ctrl+E ejects it and puts it back.\n"
           "  " +
           program + " album/*.flac      " + program + " -c 3 --cd=album.cue\n";
}

}  // namespace host
