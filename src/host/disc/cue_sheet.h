// Cue sheets: the FILE, TRACK and INDEX 01 lines that say where each track of a disc
// begins in which audio file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct CueFile {
    std::string path;         // resolved against the sheet's directory
    bool raw = false;         // BINARY or MOTOROLA: headerless 16-bit 44.1 kHz stereo
    bool big_endian = false;  // MOTOROLA
    // Where the file's tracks begin (their INDEX 01), in frames of 1/75 s from the file's
    // start, rising.
    std::vector<std::uint32_t> track_starts;
};

// Reads a cue sheet. Relative file names are taken from `directory`. Tracks must be audio,
// numbered upwards, each with an INDEX 01; false with a message naming the line otherwise.
bool parse_cue_sheet(std::string_view text, const std::string& directory,
                     std::vector<CueFile>& files, std::string& error);

}  // namespace host
