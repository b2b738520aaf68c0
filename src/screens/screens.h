// Packed text screens and the screens built from them.
#pragma once

#include <cstdint>

// The text screen: 80 x 25 cells of (character, attribute) at B800h:0000h.
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextCells = kTextColumns * kTextRows;
constexpr int kTextBytes = kTextCells * 2;

// Decodes `length` bytes of a packed screen into the 4000-byte text memory at
// `destination`; nothing outside those 4000 bytes is written, whatever the data.
void unpack_screen(const std::uint8_t* data, std::uint8_t* destination, int length);
void text_goto(int column, int row);
// Moves the cursor to (column, row), then writes the characters of `text` into the cells
// from there on, keeping their attributes.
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
