// PCX picture decoder.
#pragma once

#include <cstdint>

void pcx_decode(const char* file_name, std::uint8_t* picture, std::uint8_t* palette);
void pcx_set_options(const char* options);
