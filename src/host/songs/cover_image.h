// Cover art decoded from the bytes of a JPEG or PNG file (TurboJPEG, libpng).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/display/scanout.h"

namespace host {

// False, with `out` empty, when the bytes are neither a JPEG nor a PNG this can read, or
// the picture is larger than 8192 pixels a side.
bool decode_cover(const std::uint8_t* data, std::size_t size, Picture& out);

// The first of cover.jpg, folder.jpg, cover.png (any case of letters) in `directory`,
// or empty.
std::string folder_cover_path(const std::string& directory);

// Reads and decodes a cover file; false when it cannot.
bool load_cover_file(const std::string& path, Picture& out);

}  // namespace host
