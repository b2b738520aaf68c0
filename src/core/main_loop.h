// The main loop (random changes and frame runs alternating with key commands) and the exit.
#pragma once

void main_loop();
// The orderly exit: text mode, store and sound released, credits and closing screens.
void exit_sequence();
