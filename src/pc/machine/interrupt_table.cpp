/*
 * Dispatches a vector to its stored C++ handler; an unset vector is skipped.
 */
#include "pc/machine/interrupt_table.h"

namespace pc {

void InterruptTable::call(std::uint8_t vector, Registers& registers) {
    if (InterruptHandler handler = handlers_[vector])
        handler(registers);
}

void iret_handler(Registers&) {}

}  // namespace pc
