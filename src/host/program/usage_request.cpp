#include "host/program/usage_request.h"

#include "host/program/option_scan.h"

namespace host {

bool asks_for_usage_lines(const std::vector<std::string>& args) {
    bool usage = false;
    scan_morvane_options(args, [&usage](int c) {
        // '?' is a help request; 'a' is in the option string but has no handler.
        usage = usage || c == '?' || c == 'a';
    });
    return usage;
}

bool shows_usage_lines(const std::string& text) {
    return text.find("Please read Morvane.DOC for a complete list of commands") !=
           std::string::npos;
}

}  // namespace host
