/*
 * Works out where settings and written files go: settings_directory picks an absolute
 * XDG_CONFIG_HOME or else HOME's .config. write_directory fills a Launch from the environment and
 * uses that directory only when started_without_chosen_directory finds a desktop-entry or
 * home-directory start. An empty result means no directory.
 */
#include "host/program/settings_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace host {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string settings_directory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value, such as "cfg", falls through to HOME.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/morvane";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/morvane";
    }
    return {};
}

bool started_without_chosen_directory(const Launch& launch) {
    const std::string name = std::filesystem::path(launch.desktop_file).filename().string();
    // The pid variable is inherited by children of a launched process, so only an exact match,
    // "4321" against pid 4321, counts.
    if (ends_with(name, ".desktop") && name.find("morvane") != std::string::npos &&
        launch.desktop_pid == std::to_string(launch.pid)) {
        return true;
    }
    if (launch.home.empty() || launch.current_directory.empty()) {
        return false;
    }
    std::error_code ec;
    return std::filesystem::equivalent(launch.current_directory, launch.home, ec);
}

std::string write_directory() {
    Launch launch;
    std::error_code ec;
    // On failure current_path gives an empty string, so the home comparison is skipped.
    launch.current_directory = std::filesystem::current_path(ec).string();
    launch.home = environment("HOME");
    launch.desktop_file = environment("GIO_LAUNCHED_DESKTOP_FILE");
    launch.desktop_pid = environment("GIO_LAUNCHED_DESKTOP_FILE_PID");
    launch.pid = static_cast<long>(getpid());
    return started_without_chosen_directory(launch) ? settings_directory() : std::string();
}

}  // namespace host
