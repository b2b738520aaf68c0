// Line splitting shared by the playlist and cue sheet readers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The lines of a text file: a UTF-8 byte-order mark dropped, LF, CRLF or CR endings,
// surrounding blanks trimmed.
std::vector<std::string_view> text_lines(std::string_view text);

// `name` with backslashes as slashes, taken from `directory` unless it is absolute.
std::string resolve_path(const std::string& directory, std::string name);

}  // namespace host
