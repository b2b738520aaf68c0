// The machine's BIOS: the handlers it puts into the vector table at start (timer tick,
// video with the VBE extension, keyboard, clock, mouse driver) and the data they keep.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

// Fills the vector table and the ROM area of a freshly built machine.
void install_bios(Machine& machine);

// The BIOS tick count (0040h:006Ch) and its midnight flag (0040h:0070h).
std::uint32_t bios_tick_count(Machine& machine);
void set_bios_tick_count(Machine& machine, std::uint32_t ticks);

}  // namespace pc
