// PCX picture decoder: 8-bit ZSoft PCX into a 320 x 204 frame, 256-colour palette to 6-bit.
#pragma once

#include <cstdint>
#include <cstdio>

// Decodes the named file into `picture` (a 65280-byte frame) and, when the file holds a
// 256-colour palette and palette reading is on, into `palette` (768 bytes, 6-bit). A file
// that cannot be opened changes nothing. A header shorter than 128 bytes ends the run
// with "PCX file too short", a header the decoder does not accept with "Illegal PCX
// header" (exit code 1). The spare picture is the read buffer.
void pcx_decode(const char* file_name, std::uint8_t* picture, std::uint8_t* palette);
// Options separated by blanks, each "-" or "/" and a letter in either case: "e<n>" turns
// palette reading on (n limited to 0..255; 255 leaves it off), "c" turns centring on.
void pcx_set_options(const char* options);

enum class PcxResult { decoded, too_short, illegal_header };

// The decoder over an open stream positioned at the header; the stream stays open.
PcxResult pcx_decode_stream(std::FILE* file, std::uint8_t* picture, std::uint8_t* palette);

// Palette reading and centring off again, as before pcx_set_options (tests start clean).
void reset_pcx();
