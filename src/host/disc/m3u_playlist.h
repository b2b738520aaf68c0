// M3U playlists: one audio file per line, comments and #EXT lines skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Reads a playlist. Relative paths are taken from `directory`; file:// URLs become paths.
// False with a message for other URLs and for a playlist without files.
bool parse_m3u_playlist(std::string_view text, const std::string& directory,
                        std::vector<std::string>& files, std::string& error);

}  // namespace host
