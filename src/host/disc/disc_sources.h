// Where the CD drive's disc comes from: --cd=PATH or the audio files after Morvane's
// options.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/disc/file_disc.h"

namespace host {

// The index in `args` (args[0] is the program) of the first argument Morvane's option
// scanner leaves unread: the audio files start there.
std::size_t first_file_argument(const std::vector<std::string>& args);

// The files of the disc. `path` (from --cd) is a directory (its audio files sorted by
// name), an .m3u/.m3u8 playlist, a .cue sheet or one audio file; `files` are the audio
// files given on the command line, one track each (a single one may also be a directory,
// playlist or cue sheet). Both empty: no disc. False with a message.
bool disc_files(const std::string& path, const std::vector<std::string>& files,
                std::vector<DiscFile>& disc, std::string& error);

}  // namespace host
