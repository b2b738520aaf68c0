// The process's file size limit (`ulimit -f`). A recording stops short of it, so that the
// file can still be finished (a video's index written) rather than cut at the limit.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The limit in bytes; 0 when there is none.
std::uint64_t file_size_limit();

// Why a write failed with EFBIG: "File too large (the file size limit is 300 KiB)".
std::string file_too_large_text(std::uint64_t limit);

// How much of a video a file holds, to follow a failure: "; the video ends after 2.40 s",
// or nothing when it holds no frame.
std::string video_end_text(std::uint64_t frames, int fps);

}  // namespace host
