/*
 * Builds the eight built-in 256-colour palettes as 768 bytes of RGB triples. Each palette is a
 * list of anchors, each an index and a colour, and fill_ramps draws straight, rounded ramps
 * between neighbouring anchors. Palette 3 lays one short period end to end. Numbers outside 0..7
 * leave the palette all zero, and colour 0 is black in every case.
 */
#include "data/builtin_palettes.h"

#include <cstddef>
#include <cstring>
#include <span>

namespace {

struct Anchor {
    int index;          // colour index; may pass 255 to set the slope of the last ramp
    std::uint32_t rgb;  // 0xRRGGBB
};

constexpr Anchor kVioletWhiteYellow[] = {
    {1, 0x3C0050},   {63, 0x7800A0},  {126, 0xFCFCFC},
    {190, 0xFCFC00}, {252, 0x3C0050}, {255, 0x3C0050},
};

constexpr Anchor kPastelWheel[] = {
    {1, 0x121012},   {3, 0x483048},   {22, 0xE030E0},  {44, 0x3030E0},  {66, 0x30E0E0},
    {88, 0x30E030},  {110, 0xE0E0E0}, {132, 0xE0E030}, {154, 0xE03030}, {177, 0x283030},
    {200, 0xE030E0}, {222, 0x3030E0}, {244, 0x30E0E0}, {255, 0x30E090},
};

constexpr Anchor kMagentaToRed[] = {
    {1, 0x000004},   {33, 0xFC00C0},  {65, 0x0000FC},  {113, 0x00FC00},
    {161, 0xFCFC00}, {177, 0xFC7000}, {222, 0xFC0000}, {255, 0xFF0000},
};

// One period of the short rainbow; it repeats every 32 colours.
constexpr Anchor kRainbowPeriod[] = {
    {1, 0x3800C4}, {7, 0xFC0000}, {15, 0xFCF800}, {21, 0x44FC00}, {27, 0x00B08C}, {32, 0x0800F4},
};
constexpr int kRainbowStep = 32;

constexpr Anchor kFourPulses[] = {
    {1, 0x000808},   {16, 0x00A0A0},  {32, 0xFCFCFC},  {48, 0x00A0A0},  {64, 0x000000},
    {80, 0xA00000},  {95, 0xFCFCFC},  {111, 0xA00000}, {127, 0x000000}, {143, 0x00A000},
    {159, 0xFCFCFC}, {175, 0x00A000}, {191, 0x000000}, {207, 0x0000A0}, {223, 0xFCFCFC},
    {239, 0x0000A0}, {255, 0x000000},
};

constexpr Anchor kSaturatedWheel[] = {
    {1, 0x4CB0FC},   {19, 0xFC00FC},  {51, 0xFC0000},  {83, 0xFCFC00},
    {115, 0x00FC00}, {131, 0x00FCFC}, {163, 0xFC00FC}, {195, 0xFC0000},
    {233, 0xFCFC00}, {240, 0x00FC00}, {248, 0x00FCFC}, {255, 0x40BCFC},
};

constexpr Anchor kDarkPulses[] = {
    {1, 0x0000FC},   {16, 0x000050},  {31, 0x004808},  {48, 0x00FC00},  {64, 0x005000},
    {79, 0x480800},  {96, 0xFC0000},  {112, 0x500000}, {127, 0x080048}, {144, 0x0000FC},
    {160, 0x000050}, {175, 0x004808}, {192, 0x00FC00}, {208, 0x005000}, {223, 0x480800},
    {240, 0xFC0000}, {255, 0x1000EC},
};

constexpr Anchor kSkyToWhite[] = {
    {1, 0x00ACFC},   {48, 0x0004FC},  {52, 0x0804F4},  {144, 0xC46004},
    {208, 0xFCFC00}, {209, 0xFCFC68}, {255, 0xFCFCFC},
};

// Channel 0 is red, 1 green and 2 blue, so 0x3C0050 gives 0x3C, 0x00 and 0x50.
std::uint8_t component(std::uint32_t rgb, int channel) {
    return static_cast<std::uint8_t>(rgb >> (16 - 8 * channel));
}

// Straight ramps between neighbouring anchors, rounded to the nearest value.
void fill_ramps(std::span<const Anchor> anchors, std::uint8_t palette[768]) {
    // Each inner anchor's colour is written by both the ramp it ends and the ramp it begins, with
    // the same value. Indices past 255 are not written but still count in steps, so the last ramp
    // is cut short rather than squeezed.
    for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
        const Anchor from = anchors[a];
        const Anchor to = anchors[a + 1];
        const int steps = to.index - from.index;
        for (int i = from.index; i <= to.index && i <= 255; ++i) {
            for (int c = 0; c < 3; ++c) {
                const int start = component(from.rgb, c);
                const int end = component(to.rgb, c);
                const int change = (end - start) * (i - from.index);
                // Rounds half away from zero, since integer division truncates toward zero. For
                // example, red from 0x3C to 0x78 over 62 steps at i = 2 gives change 60, then (120
                // + 62) / 124 = 1, so red is 61.
                const int rounded = (2 * change + (change >= 0 ? steps : -steps)) / (2 * steps);
                const int value = start + rounded;
                palette[i * 3 + c] = static_cast<std::uint8_t>(value);
            }
        }
    }
}

}  // namespace

void builtin_palette_rgb(int number, std::uint8_t palette[768]) {
    // Starts from zero, so unknown numbers give an all-black palette.
    std::memset(palette, 0, 768);
    switch (number) {
        case 0:
            fill_ramps(kVioletWhiteYellow, palette);
            break;
        case 1:
            fill_ramps(kPastelWheel, palette);
            break;
        case 2:
            fill_ramps(kMagentaToRed, palette);
            break;
        case 3: {
            // The rainbow period laid end to end; the last ramp is cut at colour 255.
            constexpr int kPeriods = 256 / kRainbowStep;
            constexpr int kPerPeriod = static_cast<int>(std::size(kRainbowPeriod));
            // The loop makes 8 periods of 6 anchors, 48 in all, the last at 256. Each period's
            // last colour at 32, 64, and so on ramps in one step to the next period's first colour
            // one index later.
            Anchor anchors[kPeriods * kPerPeriod];
            int count = 0;
            for (int p = 0; p < kPeriods; ++p) {
                for (const Anchor& anchor : kRainbowPeriod) {
                    anchors[count++] = {anchor.index + p * kRainbowStep, anchor.rgb};
                }
            }
            fill_ramps(std::span<const Anchor>(anchors, count), palette);
            break;
        }
        case 4:
            fill_ramps(kFourPulses, palette);
            break;
        case 5:
            fill_ramps(kSaturatedWheel, palette);
            break;
        case 6:
            fill_ramps(kDarkPulses, palette);
            break;
        case 7:
            fill_ramps(kSkyToWhite, palette);
            break;
        default:
            break;
    }
    // Colour 0 is black whatever the first anchor holds.
    palette[0] = palette[1] = palette[2] = 0;
}
