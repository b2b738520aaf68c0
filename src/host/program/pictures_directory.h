// The pictures folder the desktop names (the XDG user directory PICTURES), where F12 saves
// its screenshots unless --out says otherwise.
#pragma once

#include <string>

namespace host {

// The folder named by $XDG_PICTURES_DIR (`variable`), else by the XDG_PICTURES_DIR line of
// user-dirs.dirs (`user_dirs`, the file's text), "$HOME" expanded to `home`; empty when
// neither names an absolute folder.
std::string named_pictures_directory(const std::string& variable, const std::string& user_dirs,
                                     const std::string& home);

// The pictures folder as an absolute path: the named one when it exists, else ~/Pictures
// when it exists, else the home directory, else the current directory.
std::string pictures_directory();

}  // namespace host
