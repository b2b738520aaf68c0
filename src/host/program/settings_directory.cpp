#include "host/program/settings_directory.h"

#include <cstdlib>

namespace host {

std::string settings_directory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/morvane";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/morvane";
    }
    return {};
}

}  // namespace host
