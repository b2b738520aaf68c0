// Failures of the host set-up told the way a user can act on them.
#pragma once

#include <string>

namespace host {

// Why no window opened: no display named in the environment, or the display named there
// could not be reached (`why` is the window system's own reason).
std::string no_window_problem(const std::string& why);

// Makes sure files can be written into `directory` (created when missing). Empty when they
// can; otherwise what is wrong, for example "cannot write into /x: Permission denied".
std::string output_directory_problem(const std::string& directory);

// The directory part of a file path ("." when it has none).
std::string directory_of(const std::string& path);

}  // namespace host
