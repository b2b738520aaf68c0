// The core's process-wide values: main loop, frame run, idle messages, delay, mouse.
#pragma once

#include <cstdint>

struct CoreState {
    std::int16_t change_pending = 0;
    std::int16_t just_changed = 0;
    std::int16_t exit_requested = 0;
    std::int16_t picture_countdown = 0;
    std::int16_t picture_due = 0;
    std::int16_t flame_skip = 0;
    std::int16_t silence_frames = 0;
    std::int16_t quiet_seen = 0;
    std::int16_t beat_count = 0;
    std::int16_t idle_message = 0;
    std::int16_t idle_row = 42;
    std::int16_t run_frames_done = 0;
    std::uint32_t run_start_ms = 0;
    std::uint32_t run_end_ms = 0;
    std::int16_t startup_palette = 0;
    std::uint32_t delay_loops_per_tick = 0;
    std::int16_t mouse_available = 0;
};

extern CoreState core;

// Back to the start-up values (tests start clean).
void reset_core_state();
