// A small ProTracker module made in memory: one pattern whose first channel plays a looped
// square wave from its first row, broken off after `rows` rows. A row is `speed` ticks of
// 2.5 / `tempo` seconds (six of 20 ms unless set; tempo 32..255, speed 1..31).
#pragma once

#include <cstdint>
#include <string>

inline std::string tracker_module(int rows, int tempo = 125, int speed = 6) {
    auto word = [](std::string& out, std::uint16_t value) {
        out += static_cast<char>(value >> 8);
        out += static_cast<char>(value & 0xFF);
    };
    constexpr std::uint16_t kSampleWords = 16;
    std::string out(20, '\0');  // title
    for (int sample = 0; sample < 31; ++sample) {
        out += std::string(22, '\0');                    // name
        word(out, sample == 0 ? kSampleWords : 0);       // length in words
        out += '\0';                                     // finetune
        out += static_cast<char>(sample == 0 ? 64 : 0);  // volume
        word(out, 0);                                    // loop start
        word(out, sample == 0 ? kSampleWords : 1);       // loop length (1: none)
    }
    out += '\x01';  // one position in the song
    out += '\x7f';
    out += std::string(128, '\0');  // the position plays pattern 0
    out += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    // Row 0, channel 0: sample 1 at period 428 (C-2).
    pattern[0] = '\x01';
    pattern[1] = '\xac';
    pattern[2] = '\x10';
    // Row 0, channels 2 and 3: set tempo and speed (Fxx).
    pattern[8 + 2] = '\x0f';
    pattern[8 + 3] = static_cast<char>(tempo);
    pattern[12 + 2] = '\x0f';
    pattern[12 + 3] = static_cast<char>(speed);
    // The last row, channel 1: pattern break (Dxx), which ends the song.
    const std::size_t last = static_cast<std::size_t>(rows - 1) * 16 + 4;
    pattern[last + 2] = '\x0d';
    out += pattern;
    for (int i = 0; i < kSampleWords * 2; ++i)
        out += static_cast<char>(i < kSampleWords ? 100 : -100);
    return out;
}
