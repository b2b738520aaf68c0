// Audio files for end-to-end runs, and a measure of how lively a stretch of video is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 16-bit mono WAV file: a 440 Hz tone whose loudness swells and falls once a second.
std::string tone_wav(int seconds);
// A few seconds of something like a song, mono at `rate` Hz: a bass drum on every beat
// (120 a minute), a hi-hat between, a bass line and a swelling chord, scaled so that its
// loudness (RMS) is `rms_db` dB of full scale.
std::vector<float> song_like(std::uint32_t rate, int seconds, double rms_db);
// The same as a 16-bit mono WAV file at 22,050 Hz.
std::string song_like_wav(int seconds, double rms_db);
// How many different byte values `data` holds.
int distinct_bytes(const std::string& data);
