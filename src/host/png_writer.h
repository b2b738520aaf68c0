// PNG files (8-bit RGB) of rendered pictures.
#pragma once

#include <string>

#include "host/scanout.h"

namespace host {

// Writes `picture` to `path`; false (with a message in `error`) when the file cannot be
// written.
bool write_png(const std::string& path, const Picture& picture, std::string& error);

}  // namespace host
