// The waves: draw the newest sample block into the working picture through the colour
// table in use. Shared line primitives, the positions some waves keep between frames, and
// the wave functions listed in wave_table.
#pragma once

#include <cstdint>

// Where a drifting wave stands: x0, y0 for channel 0, x1, y1 for channel 1.
struct WavePosition {
    std::int16_t x0, y0, x1, y1;
};

extern std::int16_t walk_column;  // "Walking": the moving centre column, 0..319
extern std::int16_t fall_row;     // "Falling": the upper row of the band, 0..198
extern WavePosition firefly_pos;  // "FireFlies"
extern WavePosition zippy1_pos;   // "Zippy 1"
extern WavePosition zippy2_pos;   // "Zippy 2"

// A vertical segment in column x between rows y1 and y2 inclusive (either order). A segment
// wholly below or above the picture is moved by one picture height; then everything is
// clamped to the 320 x 204 picture.
void vertical_line(std::int16_t y1, std::int16_t y2, std::int16_t x, std::int16_t c);
// The same with rows and columns exchanged (wrap by one picture width).
void horizontal_line(std::int16_t x1, std::int16_t x2, std::int16_t y, std::int16_t c);

// The positions back to their start-up values (tests start clean).
void reset_waves();

// The wave functions, in wave_table order.
void wave_dot_hs();
void wave_dot_hl();
void wave_line_vw();
void wave_spike_s();
void wave_spike_l();
void wave_line_hs();
void wave_line_hl();
void wave_dot_vl();
void wave_spike();
void wave_walking();
void wave_falling();
void wave_lissa();
void wave_line_vs();
void wave_line_vl();
void wave_line_x();
void wave_lightning1();
void wave_lightning2();
void wave_dot_vs();
void wave_fireflies();
void wave_rook();
void wave_dot_vs_sine();
void wave_zippy1();
void wave_zippy2();
void wave_quil_test();
