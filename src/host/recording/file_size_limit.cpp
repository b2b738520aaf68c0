/*
 * Reads the process's RLIMIT_FSIZE and turns a size failure into text: file_size_limit gives the
 * limit in bytes, file_too_large_text adds that limit to the EFBIG message, and video_end_text
 * says how much video was written.
 */
#include "host/recording/file_size_limit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

std::uint64_t file_size_limit() {
    rlimit limit{};
    // A failing getrlimit is treated like no limit.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    // A limit of 0 bytes still lets nothing be written: say 1.
    return limit.rlim_cur == 0 ? 1 : static_cast<std::uint64_t>(limit.rlim_cur);
}

std::string file_too_large_text(std::uint64_t limit) {
    std::string text = std::strerror(EFBIG);
    if (limit == 0) {
        return text;
    }
    char size[64];
    // A limit of 307200 reads "300 KiB", and 1000 reads "1000 bytes".
    if (limit % 1024 == 0) {
        std::snprintf(size, sizeof size, "%llu KiB", static_cast<unsigned long long>(limit / 1024));
    } else {
        std::snprintf(size, sizeof size, "%llu bytes", static_cast<unsigned long long>(limit));
    }
    return text + " (the file size limit is " + size + ")";
}

// 72 frames at 30 fps read "; the video ends after 2.40 s".
std::string video_end_text(std::uint64_t frames, int fps) {
    if (frames == 0 || fps <= 0) {
        return {};
    }
    char text[64];
    std::snprintf(text, sizeof text, "; the video ends after %.2f s",
                  static_cast<double>(frames) / fps);
    return text;
}

}  // namespace host
