// Morvane's usage lines (-h, -?, a letter it does not know): foreseen from the command line
// so that such a run opens no window, and followed by where the real help is.
#pragma once

#include <string>
#include <vector>

namespace host {

// True when Morvane's option scanner will end in the usage lines for `args` (args[0] is
// the program name): a help request or a bad option.
bool asks_for_usage_lines(const std::vector<std::string>& args);

// True when the final text screen `text` ends in Morvane's usage lines.
bool shows_usage_lines(const std::string& text);

// Said after the usage lines: the documentation they name is not installed here.
constexpr const char* kUsagePointer =
    "Morvane.DOC is not installed: 'morvane --help' lists the options, 'man 6 morvane' "
    "describes them.\n";

}  // namespace host
