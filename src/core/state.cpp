/*
 * Defines the one CoreState; reset_core_state reassigns its default member values.
 */
#include "core/state.h"

CoreState core;

void reset_core_state() {
    core = CoreState{};
}
