/*
 * Maps a stat mode to the words a refusal message uses for it, and stats a path so that a regular
 * file and a path that cannot be stat'ed both give null.
 */
#include "host/disc/file_kind.h"

#include <sys/stat.h>

namespace host {

const char* file_kind(std::uint32_t mode) {
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

const char* not_a_regular_file_kind(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? file_kind(status.st_mode) : nullptr;
}

}  // namespace host
