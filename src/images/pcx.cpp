// Placeholder until the PCX decoder lands.
#include "images/pcx.h"

void pcx_decode(const char*, std::uint8_t*, std::uint8_t*) {}
void pcx_set_options(const char*) {}
