// The synthetic source of debug mode: a bounded random walk per channel.
#pragma once

// Current step of each channel's walk; kept from one block to the next.
extern int debug_steps[2];

// Fills sample_block: frame 0 is (144, 112), every later frame moves each channel by its
// step, which drifts toward a random target, and bounces off 0 and 255.
void debug_fill_block();

void reset_debug_source();
