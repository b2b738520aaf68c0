// Single-key commands and random changes.
#pragma once

#include <cstdint>

// The command code of the newest typed key, 0 when none was waiting.
std::int16_t read_key();
// Carries out the command of `code` (0: the run ended by itself).
void act_on_key(std::int16_t code);
void random_change();
void paste_picture();
