// --each-track: one render per track of the disc, one after another, each a run of this
// program with --track=N writing "NN Title.EXT" beside the --record file.
#pragma once

#include <string>
#include <vector>

#include "host/display/song_panel.h"

namespace host {

// The file name of track `track` (its UTF-8 title, '/' and control characters made spaces;
// "Track NN" when it has none) with `extension` (".mp4"), in `directory`.
std::string track_file_path(const std::string& directory, int track, const std::string& title,
                            const std::string& extension);

// `args` (the program's, args[0] first) for the render of one track: --each-track left out,
// --record naming `record`, and --track=N.
std::vector<std::string> track_render_args(const std::vector<std::string>& args, int track,
                                           const std::string& record);

// Renders every track in turn with the program at `program`; says on standard error which
// track of how many each is. The exit code of the first render that fails (the rest are
// not rendered), else 0. A quit signal (Ctrl+C reaches the render too, which finishes its
// file) stops after the render running.
int render_each_track(const std::string& program, const std::vector<std::string>& args,
                      const std::string& record, const std::vector<SongDetails>& tracks);

}  // namespace host
