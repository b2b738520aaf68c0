/*
 * Decides what a run listens to and what it says at start. chosen_input replays Morvane's option
 * scan to find the deciding input letter. apply_desktop_start adds -L for desktop starts with
 * nothing to play. start_hints turns the chosen input, the drive, the disc and the --line/--mic
 * specs into lines that say_start_hints prints to standard error.
 */
#include "host/program/start_input.h"

#include <cstdio>
#include <iterator>

#include "host/disc/disc_sources.h"
#include "host/program/option_scan.h"

namespace host {
namespace {

bool is_file(const std::string& spec) {
    // The "file:" prefix is five characters, which is why callers take substr(5): "file:a.flac"
    // gives "a.flac".
    return spec.rfind("file:", 0) == 0;
}

// What the line input hears, for a hint: the song's file, or the desktop's sound.
std::string line_heard(const std::string& line) {
    if (is_file(line)) {
        return line.substr(5);
    }
    if (line.empty() || line == "monitor") {
        return "the desktop's sound";
    }
    return "--line=" + line;
}

}  // namespace

ChosenInput chosen_input(const std::vector<std::string>& args) {
    ChosenInput input = ChosenInput::cd;
    bool debug = false;
    // Each input letter overrides the earlier ones, so "-L -C" ends on cd. A debug letter anywhere
    // outranks them all.
    scan_morvane_options(args, [&](int c) {
        if (c == 'C' || c == 'c') {
            input = ChosenInput::cd;
        } else if (c == 'L') {
            input = ChosenInput::line;
        } else if (c == 'M') {
            input = ChosenInput::mic;
        } else if (c == 'D' || c == 'x') {
            debug = true;
        }
    });
    return debug ? ChosenInput::none : input;
}

void apply_desktop_start(const std::string& cd, std::vector<std::string>& args) {
    // Only with no --cd and no file argument (first_file_argument returns past the end). The empty
    // check keeps std::next valid. -L goes right after args[0], ahead of Morvane's other options.
    if (cd.empty() && first_file_argument(args) >= args.size() && !args.empty()) {
        args.insert(std::next(args.begin()), "-L");
    }
}

std::vector<std::string> start_hints(const StartInputs& inputs) {
    std::vector<std::string> hints;
    switch (inputs.input) {
        case ChosenInput::cd:
            // Without a drive or a disc the CD input hears nothing, so a hint always follows. With
            // a disc, a hint appears only when a song given to --line would go unheard.
            if (!inputs.drive || !inputs.disc) {
                hints.push_back(std::string("listening to the CD input, ") +
                                (inputs.drive ? "and the drive is empty"
                                              : "and there is no CD drive (--no-cdrom)") +
                                ": give audio files to play them as a CD (morvane "
                                "album/*.flac), or use -L to listen to " +
                                line_heard(inputs.line));
            } else if (is_file(inputs.line)) {
                hints.push_back("listening to the CD: -L listens to " + line_heard(inputs.line) +
                                " (--line) instead");
            }
            if (is_file(inputs.mic)) {
                hints.push_back("not listening to " + inputs.mic.substr(5) +
                                " (--mic): -M listens to it");
            }
            break;
        case ChosenInput::line:
            if (is_file(inputs.mic)) {
                hints.push_back("listening to the line input: -M listens to " +
                                inputs.mic.substr(5) + " (--mic) instead");
            }
            break;
        case ChosenInput::mic:
            if (is_file(inputs.line)) {
                hints.push_back("listening to the microphone input: -L listens to " +
                                inputs.line.substr(5) + " (--line) instead");
            }
            break;
        // Debug mode samples no card, so nothing can be missed.
        case ChosenInput::none:
            break;
    }
    return hints;
}

void say_start_hints(const HostOptions& options, const std::vector<std::string>& args, bool disc) {
    StartInputs inputs;
    inputs.input = chosen_input(args);
    inputs.drive = options.cdrom;
    inputs.disc = disc;
    inputs.line = options.line;
    inputs.mic = options.mic;
    for (const std::string& hint : start_hints(inputs)) {
        std::fprintf(stderr, "morvane: %s\n", hint.c_str());
    }
}

}  // namespace host
