// 16-bit PCM WAV files made in memory for the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

// A WAV file of `frames` frames at `rate` Hz; `sample(frame, channel)` gives each value
// (-1.0 .. 1.0).
inline std::string make_wav(std::uint32_t rate, int channels, std::uint32_t frames,
                            const std::function<double(std::uint32_t, int)>& sample) {
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const std::uint32_t data = frames * static_cast<std::uint32_t>(channels) * 2;
    std::string out = "RIFF";
    put(out, 36 + data, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(channels), 2);
    put(out, rate, 4);
    put(out, rate * static_cast<std::uint32_t>(channels) * 2, 4);
    put(out, static_cast<std::uint32_t>(channels) * 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, data, 4);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double v = std::clamp(sample(f, c), -1.0, 1.0);
            put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))),
                2);
        }
    }
    return out;
}

// A sine of `hertz` at `amplitude` on every channel.
inline std::string tone_wav(std::uint32_t rate, int channels, double seconds, double hertz,
                            double amplitude = 0.7) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    return make_wav(rate, channels, frames, [&](std::uint32_t f, int) {
        return amplitude * std::sin(2.0 * M_PI * hertz * f / rate);
    });
}
