// Chapters of a file FFmpeg writes (part of the video module).
#pragma once

#include <cstdint>
#include <vector>

#include "host/recording/encoder_module.h"

struct AVFormatContext;

namespace host {

// Replaces the chapters of `format` with `chapters`, each ending where the next starts and
// the last at `end_ms`; at most `limit` of them (below 0: no limit). False when out of memory.
bool set_format_chapters(AVFormatContext* format, const std::vector<Chapter>& chapters,
                         std::int64_t end_ms, int limit);

}  // namespace host
