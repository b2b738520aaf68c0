// What a path names when it is not a regular file, for messages that refuse it.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "a directory", "a FIFO", "a socket" or "a device" for an st_mode of that kind; null for
// a regular file.
const char* file_kind(std::uint32_t mode);

// The kind of what `path` names when it exists and is not a regular file; else null.
const char* not_a_regular_file_kind(const std::string& path);

}  // namespace host
