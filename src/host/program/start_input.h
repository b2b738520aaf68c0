// What a run listens to at start: the input Morvane's options choose, the desktop entry's
// choice (the album it was opened with, else the desktop's sound), and the one line a
// window run says when that input can hear nothing.
#pragma once

#include <string>
#include <vector>

#include "host/program/host_options.h"

namespace host {

enum class ChosenInput { cd, line, mic, none };

// The input Morvane's options choose (-C, -L, -M or -c N, the last one counting; the CD
// input by default); none in debug mode (-D, -x), which samples no card.
ChosenInput chosen_input(const std::vector<std::string>& args);

// --from-desktop: opened with audio files (or --cd) Morvane listens to them as a CD, as by
// default; started without, it listens to the line input, the desktop's sound, as with -L.
// Puts the -L in front of Morvane's options when it is wanted.
void apply_desktop_start(const std::string& cd, std::vector<std::string>& args);

struct StartInputs {
    ChosenInput input = ChosenInput::cd;
    bool drive = true;      // false: --no-cdrom
    bool disc = false;      // the drive holds a disc
    std::string line, mic;  // --line and --mic as given (empty: the desktop's defaults)
};

// The lines (without "morvane: " and the newline) a window run writes to standard error at
// start: none when the chosen input may hear something; otherwise what it listens to and
// how to change it (an empty drive, a song on an input that is not chosen).
std::vector<std::string> start_hints(const StartInputs& inputs);

// Writes the start_hints of this run to standard error ("morvane: ..." lines).
void say_start_hints(const HostOptions& options, const std::vector<std::string>& args, bool disc);

}  // namespace host
