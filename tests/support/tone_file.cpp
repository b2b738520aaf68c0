#include "support/tone_file.h"

#include <cmath>
#include <cstdint>

namespace {

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string tone_wav(int seconds) {
    constexpr int kRate = 22050;
    const std::uint32_t samples = kRate * seconds;
    std::string out = "RIFF";
    put_le(out, 36 + samples * 2, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, kRate, 4);
    put_le(out, kRate * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double loudness = 0.2 + 0.7 * std::fabs(std::sin(M_PI * t));
        const auto value =
            static_cast<std::int16_t>(28000 * loudness * std::sin(2 * M_PI * 440 * t));
        put_le(out, static_cast<std::uint16_t>(value), 2);
    }
    return out;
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
