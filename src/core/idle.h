// Idle messages shown during silence, and text stamped into the working picture.
#pragma once

#include <cstdint>

void stamp_text(std::int16_t x, std::int16_t y, std::int16_t scale, std::int16_t colour,
                const char* text);
// 0 when the file could not be opened.
int load_idle_messages(const char* file_name);
void draw_idle_message();
