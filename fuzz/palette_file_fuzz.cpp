// Fuzzes the palette file reader on in-memory files; the slot must hold 6-bit colours
// whenever the file is accepted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "palette/palette_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> text(data, data + size);
    std::FILE* file = size > 0 ? fmemopen(text.data(), text.size(), "r") : std::tmpfile();
    if (file == nullptr)
        std::abort();
    std::vector<std::uint8_t> slot(768, 0xFF);
    const bool good = read_palette_file(file, slot.data());
    std::fclose(file);
    if (good) {
        for (std::uint8_t component : slot) {
            if (component > 63)
                std::abort();
        }
    }
    return 0;
}
