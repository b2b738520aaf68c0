// The wave table, the line primitives every wave shares and the positions kept between
// frames.
#include "effects/waves.h"

#include "effects/effect_table.h"
#include "effects/wave_draw.h"

std::int16_t walk_column = 128;
std::int16_t fall_row = 0;
WavePosition firefly_pos = {160, 102, 160, 102};
WavePosition zippy1_pos = {160, 102, 160, 102};
WavePosition zippy2_pos = {160, 102, 160, 102};

// The null entry closes the table; two entries share the name "Dot VS".
EffectEntry wave_table[] = {
    {wave_dot_hs, 255, "Dot HS"},
    {wave_dot_hl, 255, "Dot HL"},
    {wave_line_vw, 255, "Line VW"},
    {wave_spike_s, 255, "Spike S"},
    {wave_spike_l, 255, "Spike L"},
    {wave_line_hs, 255, "Line HS"},
    {wave_line_hl, 255, "Line HL"},
    {wave_dot_vl, 255, "Dot VL"},
    {wave_spike, 255, "Spike"},
    {wave_walking, 255, "Walking"},
    {wave_falling, 255, "Falling"},
    {wave_lissa, 255, "Lissa"},
    {wave_line_vs, 255, "Line VS"},
    {wave_line_vl, 255, "Line VL"},
    {wave_line_x, 255, "Line X"},
    {wave_lightning1, 255, "Lightning1"},
    {wave_lightning2, 255, "Lightning2"},
    {wave_dot_vs, 255, "Dot VS"},
    {wave_fireflies, 255, "FireFlies"},
    {wave_rook, 255, "Rook"},
    {wave_dot_vs_sine, 255, "Dot VS"},
    {wave_zippy1, 255, "Zippy 1"},
    {wave_zippy2, 255, "Zippy 2"},
    {wave_quil_test, 255, "Quil Test"},
    {nullptr, 0, "<BAD>"},
};

namespace {

// A segment lying wholly past one edge moves by one picture size; one that crosses an edge
// stays and is clamped.
void wrap_segment(int& a, int& b, int size) {
    // Example with size 204: rows 210..230 become 6..26; rows -5..10 stay and are clamped to
    // 0..10.
    if (a >= size && b >= size) {
        a -= size;
        b -= size;
    } else if (a < 0 && b < 0) {
        a += size;
        b += size;
    }
}

int clamp(int v, int low, int high) {
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

void vertical_line(std::int16_t y1, std::int16_t y2, std::int16_t x, std::int16_t c) {
    int a = y1;
    int b = y2;
    wrap_segment(a, b, kPictureRows);
    // The column is clamped, not wrapped: x = 400 draws in column 319.
    const int column = clamp(x, 0, kPictureWidth - 1);
    a = clamp(a, 0, kPictureRows - 1);
    b = clamp(b, 0, kPictureRows - 1);
    const int top = a < b ? a : b;
    const int bottom = a < b ? b : a;
    // The pointer steps one row (320 bytes) per pixel from the upper end, so the order of y1 and
    // y2 does not matter.
    std::uint8_t* p = work_picture + kPictureWidth * top + column;
    const auto colour = static_cast<std::uint8_t>(c);
    for (int y = top; y <= bottom; ++y, p += kPictureWidth) {
        *p = colour;
    }
}

void horizontal_line(std::int16_t x1, std::int16_t x2, std::int16_t y, std::int16_t c) {
    int a = x1;
    int b = x2;
    // A segment crossing an edge is cut at it after the clamp: x1 = -10, x2 = 50 fills columns
    // 0..50.
    wrap_segment(a, b, kPictureWidth);
    const int row = clamp(y, 0, kPictureRows - 1);
    a = clamp(a, 0, kPictureWidth - 1);
    b = clamp(b, 0, kPictureWidth - 1);
    const int first = a < b ? a : b;
    const int last = a < b ? b : a;
    std::uint8_t* p = work_picture + kPictureWidth * row;
    const auto colour = static_cast<std::uint8_t>(c);
    for (int x = first; x <= last; ++x) {
        p[x] = colour;
    }
}

void reset_waves() {
    walk_column = 128;
    fall_row = 0;
    firefly_pos = {160, 102, 160, 102};
    zippy1_pos = {160, 102, 160, 102};
    zippy2_pos = {160, 102, 160, 102};
}
