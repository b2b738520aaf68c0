// The user's settings directory: $XDG_CONFIG_HOME/morvane, or ~/.config/morvane when
// XDG_CONFIG_HOME is unset (or not an absolute path, as the XDG rules say).
#pragma once

#include <string>

namespace host {

// Empty when neither XDG_CONFIG_HOME nor HOME gives a place.
std::string settings_directory();

}  // namespace host
