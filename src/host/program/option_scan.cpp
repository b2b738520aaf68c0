/*
 * Runs Morvane's own option parser over a copy of the host's arguments, handing on each option
 * letter, then puts the parser's global state back so the later real parse starts from where it
 * was.
 */
#include "host/program/option_scan.h"

#include <algorithm>

#include "config/command_line.h"

namespace host {

std::size_t scan_morvane_options(const std::vector<std::string>& args,
                                 const std::function<void(int letter)>& each) {
    // next_option takes char pointers, so the scan runs over a copy.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& arg : copy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copy.size());
    const int saved_index = option_index;
    char* const saved_cursor = option_cursor;
    char* const saved_argument = option_argument;
    option_index = 1;
    option_cursor = nullptr;
    for (int c; (c = next_option(argc, argv.data(), kOptionString)) != -1;) {
        each(c);
    }
    // Clamped to argc, so the returned index never lies past the arguments.
    const auto first = static_cast<std::size_t>(std::min(option_index, argc));
    option_index = saved_index;
    option_cursor = saved_cursor;
    option_argument = saved_argument;
    return first;
}

}  // namespace host
