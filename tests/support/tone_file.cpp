/*
 * Synthesises test audio: a swelling 440 Hz tone and a song-like mix scaled to a chosen RMS level,
 * both written as 22,050 Hz mono WAV data through make_wav. It also counts the distinct byte
 * values in a string.
 */
#include "support/tone_file.h"

#include <cmath>
#include <cstdint>

#include "support/wav_fixture.h"

std::string tone_wav(int seconds) {
    constexpr std::uint32_t kRate = 22050;
    return make_wav(kRate, 1, kRate * static_cast<std::uint32_t>(seconds),
                    [](std::uint32_t frame, int) {
                        const double t = static_cast<double>(frame) / kRate;
                        // Loudness runs from 0.2 up to 0.9 at each half second; times 28000 /
                        // 32767, the peak is about 0.77 of full scale.
                        const double loudness = 0.2 + 0.7 * std::fabs(std::sin(M_PI * t));
                        return 28000.0 / 32767.0 * loudness * std::sin(2 * M_PI * 440 * t);
                    });
}

std::vector<float> song_like(std::uint32_t rate, int seconds, double rms_db) {
    const std::size_t frames = static_cast<std::size_t>(rate) * static_cast<std::size_t>(seconds);
    std::vector<float> song(frames);
    std::uint32_t noise = 12345;
    double sum = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double beat = std::fmod(t, 0.5);
        const double off_beat = std::fmod(t + 0.25, 0.5);
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits of the generator, mapped to -1 .. 1.
        const double white = static_cast<double>(noise >> 8) / (1u << 24) * 2.0 - 1.0;
        // The kick's phase restarts every half second, and its pitch falls from 130 Hz toward 50
        // Hz.
        const double kick = std::exp(-beat * 25.0) *
                            std::sin(2 * M_PI * (50.0 + 80.0 * std::exp(-beat * 30.0)) * beat);
        const double hat = 0.25 * std::exp(-off_beat * 60.0) * white;
        // The bass changes note every second.
        const double bass_hz = std::fmod(t, 2.0) < 1.0 ? 55.0 : 73.4;
        const double bass = 0.35 * std::sin(2 * M_PI * bass_hz * t);
        const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * t / 4.0);
        const double chord = 0.12 * swell *
                             (std::sin(2 * M_PI * 220.0 * t) + std::sin(2 * M_PI * 277.2 * t) +
                              std::sin(2 * M_PI * 329.6 * t));
        song[i] = static_cast<float>(kick + hat + bass + chord);
        sum += static_cast<double>(song[i]) * song[i];
    }
    const double rms = std::sqrt(sum / static_cast<double>(frames));
    // Scaling to the target: -20 dB asks for an RMS of 0.1, so a measured RMS of 0.5 gives a scale
    // of 0.2.
    const double scale = std::pow(10.0, rms_db / 20.0) / rms;
    for (float& sample : song) {
        sample = static_cast<float>(sample * scale);
    }
    return song;
}

std::string song_like_wav(int seconds, double rms_db) {
    constexpr std::uint32_t kRate = 22050;
    const std::vector<float> song = song_like(kRate, seconds, rms_db);
    // make_wav clamps samples beyond ±1, so high rms_db values are clipped.
    return make_wav(kRate, 1, static_cast<std::uint32_t>(song.size()),
                    [&](std::uint32_t frame, int) { return song[frame]; });
}

int distinct_bytes(const std::string& data) {
    bool seen[256] = {};
    int count = 0;
    for (const char c : data) {
        // The cast to uint8_t keeps negative chars inside the 256-entry table.
        if (!seen[static_cast<std::uint8_t>(c)]) {
            seen[static_cast<std::uint8_t>(c)] = true;
            ++count;
        }
    }
    return count;
}
