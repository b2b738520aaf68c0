// Packed text screens and the screens built from them.
#pragma once

#include <cstdint>

void unpack_screen(const std::uint8_t* data, std::uint8_t* destination, int length);
void text_goto(int column, int row);
void text_put(int column, int row, const char* text);

void show_startup_screen();
void show_help_screen();
void show_statistics_screen();
void show_credits_screen();  // runs until a key is waiting
void show_closing_screen();

// The option screens; each returns when Esc is pressed.
void flame_option_screen();
void wave_option_screen();
void display_option_screen();
