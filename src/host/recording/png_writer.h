// PNG files (8-bit RGB) of rendered pictures.
#pragma once

#include <ctime>
#include <string>

#include "host/display/scanout.h"

namespace host {

// Writes `picture` to `path`, which appears only once it is whole; false (with a message in
// `error`) when the file cannot be written, and then nothing is left behind.
bool write_png(const std::string& path, const Picture& picture, std::string& error);

// A file name in `directory` for a screenshot taken at `when` (local time),
// "morvane-YYYYMMDD-HHMMSS.png", with "-2", "-3", ... added when that file exists.
std::string screenshot_path(const std::string& directory, std::time_t when);

}  // namespace host
