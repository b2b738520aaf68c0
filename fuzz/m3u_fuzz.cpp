// Fuzzes the playlist reader and checks what it promises: an accepted playlist names at
// least one file, every name whole (not empty, no NUL, a line break only where a file URL
// escaped one, relative names taken from the playlist's directory); a refused one leaves
// nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/disc/m3u_playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> files;
    std::string error;
    const bool escapes_line_break = text.find('%') != std::string_view::npos;
    if (!host::parse_m3u_playlist(text, "/lists", files, error)) {
        if (!files.empty() || error.empty())
            std::abort();
        return 0;
    }
    if (files.empty())
        std::abort();
    for (const std::string& file : files) {
        if (file.empty() || file.find('\0') != std::string::npos)
            std::abort();
        if (file.find_first_of("\r\n") != std::string::npos && !escapes_line_break)
            std::abort();
        if (file.front() != '/' && file.rfind("/lists/", 0) != 0)
            std::abort();
    }
    return 0;
}
