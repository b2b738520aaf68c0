// Morvane's own option scanner, run by the host over a command line before Morvane runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Scans `args` (args[0] is the program) as Morvane will, handing each option letter ('?' for
// an unknown one) to `each`, and leaves the scanner's state as it found it. Returns the
// index of the first argument the scan leaves unread: the audio files start there.
std::size_t scan_morvane_options(const std::vector<std::string>& args,
                                 const std::function<void(int letter)>& each);

}  // namespace host
