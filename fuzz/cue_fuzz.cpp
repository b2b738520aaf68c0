// Fuzzes the cue sheet reader and checks what it promises: a sheet it accepts has files
// with rising track starts, at most 99 tracks and names without a NUL byte; a refused one leaves
// nothing behind and names a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/disc/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<host::CueFile> files;
    std::string error;
    if (!host::parse_cue_sheet(text, "/disc", files, error)) {
        if (!files.empty() || error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    std::size_t tracks = 0;
    if (files.empty())
        std::abort();
    for (const host::CueFile& file : files) {
        if (file.path.empty() || file.track_starts.empty())
            std::abort();
        if (file.path.front() != '/' || file.path.find('\\') != std::string::npos ||
            file.path.find('\0') != std::string::npos)
            std::abort();
        if (file.big_endian && !file.raw)
            std::abort();
        for (std::size_t i = 1; i < file.track_starts.size(); ++i) {
            if (file.track_starts[i] <= file.track_starts[i - 1])
                std::abort();
        }
        tracks += file.track_starts.size();
    }
    if (tracks > 99)
        std::abort();
    return 0;
}
