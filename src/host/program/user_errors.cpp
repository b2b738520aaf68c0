/*
 * Builds set-up failure messages a user can act on: which display a window failed on, and whether
 * an output directory can be created and written. directory_of supplies the directory to check for
 * a file path. An empty result from output_directory_problem means no problem.
 */
#include "host/program/user_errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string no_window_problem(const std::string& why) {
    const std::string x11 = environment("DISPLAY");
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) {
        return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
    }
    // Wayland is named when both variables are set.
    const std::string name =
        !wayland.empty() ? "Wayland display \"" + wayland + "\"" : "display \"" + x11 + "\"";
    return "cannot open a window on the " + name + " (" + why + ")";
}

std::string output_directory_problem(const std::string& directory) {
    std::error_code ec;
    // An existing directory is no error here; only a failed creation reports.
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        return "cannot create the directory " + directory + ": " + ec.message();
    }
    // X_OK is required too, because files can be created only in a searchable directory.
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        return "cannot write into " + directory + ": " + std::strerror(errno);
    }
    return {};
}

std::string directory_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "clip.mp4" has no parent, so the current directory is checked.
    return parent.empty() ? "." : parent.string();
}

}  // namespace host
