// Audio files for end-to-end runs, and a measure of how lively a stretch of video is.
#pragma once

#include <string>

// A 16-bit mono WAV file: a 440 Hz tone whose loudness swells and falls once a second.
std::string tone_wav(int seconds);
// How many different byte values `data` holds.
int distinct_bytes(const std::string& data);
