// Fuzzes the ULTRASND reader: it reads at most five fields, leaves the others alone, agrees
// with the C library's scanf on ordinary text, and reads back what it would write.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/audiogus.h"

namespace {

constexpr std::int16_t kUntouched = 0x5A5A;

std::int16_t field(const UltraCardConfig& config, int index) {
    switch (index) {
        case 0:
            return static_cast<std::int16_t>(config.base_port);
        case 1:
            return config.dma1;
        case 2:
            return config.dma2;
        case 3:
            return config.irq1;
        default:
            return config.irq2;
    }
}

bool same(const UltraCardConfig& a, const UltraCardConfig& b) {
    for (int i = 0; i < 5; ++i) {
        if (field(a, i) != field(b, i))
            return false;
    }
    return true;
}

// Text on which scanf's behaviour is fully defined and shared: no hexadecimal prefix and
// no number too long for a long.
bool ordinary(const std::string& text) {
    int run = 0;
    for (const char c : text) {
        if (c == 'x' || c == 'X')
            return false;
        run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run > 9)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // up to the first NUL
    const char* const c_text = text.c_str();
    UltraCardConfig config;
    config.base_port = static_cast<std::uint16_t>(kUntouched);
    config.dma1 = config.dma2 = config.irq1 = config.irq2 = kUntouched;
    const int read = parse_ultrasnd(c_text, config);
    if (read < 0 || read > 5)
        std::abort();
    for (int i = read; i < 5; ++i) {
        if (field(config, i) != kUntouched)
            std::abort();
    }

    if (ordinary(text)) {
        unsigned short port = static_cast<unsigned short>(kUntouched);
        short values[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        int scanned = std::sscanf(c_text, "%hx,%hd,%hd,%hd,%hd", &port, &values[0], &values[1],
                                  &values[2], &values[3]);
        if (scanned < 0)
            scanned = 0;  // EOF: nothing but white space
        const UltraCardConfig expected{port, values[0], values[1], values[2], values[3]};
        if (scanned != read || !same(config, expected))
            std::abort();
    }

    if (read == 5) {
        char written[64];
        std::snprintf(written, sizeof written, "%x,%d,%d,%d,%d", config.base_port, config.dma1,
                      config.dma2, config.irq1, config.irq2);
        UltraCardConfig again;
        if (parse_ultrasnd(written, again) != 5 || !same(config, again))
            std::abort();
    }
    return 0;
}
