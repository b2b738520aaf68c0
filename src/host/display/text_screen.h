// The 80x25 text screen as UTF-8 text (code page 437 mapped to Unicode).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Appends the UTF-8 form of `code_point`.
void append_utf8(std::string& out, char32_t code_point);

// The text of one code-page-437 character (00h shows as a space).
std::string cp437_to_utf8(std::uint8_t character);

// One row of 80 cells (character, attribute pairs), trailing blanks (00h, 20h, FFh) removed.
std::string text_row_utf8(const std::uint8_t* cells);

// All 25 rows, each ended by '\n', trailing blanks of each row removed.
std::string text_screen_utf8(const std::uint8_t* cells);

// Only the rows that are not blank, each ended by '\n' (what is left on the screen at exit).
std::string text_screen_non_blank_rows(const std::uint8_t* cells);

}  // namespace host
