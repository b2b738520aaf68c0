#include "host/program/usage_request.h"

#include "config/command_line.h"

namespace host {

bool asks_for_usage_lines(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& arg : copy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int saved_index = option_index;
    char* const saved_cursor = option_cursor;
    char* const saved_argument = option_argument;
    option_index = 1;
    option_cursor = nullptr;
    bool usage = false;
    for (int c;
         (c = next_option(static_cast<int>(copy.size()), argv.data(), kOptionString)) != -1;) {
        // '?' is a help request; 'a' is in the option string but has no handler.
        usage = usage || c == '?' || c == 'a';
    }
    option_index = saved_index;
    option_cursor = saved_cursor;
    option_argument = saved_argument;
    return usage;
}

bool shows_usage_lines(const std::string& text) {
    return text.find("Please read Morvane.DOC for a complete list of commands") !=
           std::string::npos;
}

}  // namespace host
