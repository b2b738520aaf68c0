// Idle messages shown during silence, and text stamped into the working picture.
#pragma once

#include <cstdint>

constexpr int kIdleMessages = 20;
constexpr int kIdleMessageLength = 21;  // 20 characters and the terminator

extern char idle_messages[kIdleMessages][kIdleMessageLength];

// Draws text into the working picture with the 8x14 font, each font pixel a scale x scale
// square of `colour`; mirrored vertically (row 199 - r) for every display but the first.
// Pixels that would fall outside the picture are not drawn.
void stamp_text(std::int16_t x, std::int16_t y, std::int16_t scale, std::int16_t colour,
                const char* text);
// Replaces entries 0..18 from a text file; 0 when the file could not be opened.
int load_idle_messages(const char* file_name);
// Stamps the current idle message for one silent frame.
void draw_idle_message();
// The built-in messages back.
void reset_idle_messages();
