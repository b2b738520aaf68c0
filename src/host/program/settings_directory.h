// The user's settings directory: $XDG_CONFIG_HOME/morvane, or ~/.config/morvane when
// XDG_CONFIG_HOME is unset (or not an absolute path, as the XDG rules say).
#pragma once

#include <string>

namespace host {

// Empty when neither XDG_CONFIG_HOME nor HOME gives a place.
std::string settings_directory();

// How this run was started, as far as where its files go depends on it.
struct Launch {
    std::string current_directory;
    std::string home;          // $HOME
    std::string desktop_file;  // $GIO_LAUNCHED_DESKTOP_FILE, set by desktop launchers
    std::string desktop_pid;   // $GIO_LAUNCHED_DESKTOP_FILE_PID: the process it started
    long pid = 0;              // this process
};

// True when the current directory is no choice of the user's: it is the home directory,
// or Morvane's desktop entry started this very process (launchers start in the home
// directory, and children inherit their variables, hence the process id).
bool started_without_chosen_directory(const Launch& launch);

// Where the program's files (morvane.dbg, new settings files, screenshots) go instead of
// the current directory: the settings directory when the current directory was not
// chosen, else empty (the current directory).
std::string write_directory();

}  // namespace host
