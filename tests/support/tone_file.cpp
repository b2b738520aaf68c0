#include "support/tone_file.h"

#include <cmath>
#include <cstdint>

#include "support/wav_fixture.h"

std::string tone_wav(int seconds) {
    constexpr std::uint32_t kRate = 22050;
    return make_wav(kRate, 1, kRate * static_cast<std::uint32_t>(seconds),
                    [](std::uint32_t frame, int) {
                        const double t = static_cast<double>(frame) / kRate;
                        const double loudness = 0.2 + 0.7 * std::fabs(std::sin(M_PI * t));
                        return 28000.0 / 32767.0 * loudness * std::sin(2 * M_PI * 440 * t);
                    });
}

int distinct_bytes(const std::string& data) {
    bool seen[256] = {};
    int count = 0;
    for (const char c : data) {
        if (!seen[static_cast<std::uint8_t>(c)]) {
            seen[static_cast<std::uint8_t>(c)] = true;
            ++count;
        }
    }
    return count;
}
