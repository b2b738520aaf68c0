// The interrupt vector table, holding C++ handlers.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine/types.h"

namespace pc {

class InterruptTable {
  public:
    InterruptHandler get(std::uint8_t vector) const { return handlers_[vector]; }
    void set(std::uint8_t vector, InterruptHandler handler) { handlers_[vector] = handler; }
    // Calls the handler of `vector`; a null vector does nothing.
    void call(std::uint8_t vector, Registers& registers);

  private:
    std::array<InterruptHandler, 256> handlers_{};
};

// A handler that only returns: what an unused vector pointing at an IRET byte looks like.
void iret_handler(Registers& registers);

}  // namespace pc
