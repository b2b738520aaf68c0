// The benchmarks' picture: a moving 320x200 pattern with flame-like noise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

#include "host/display/scanout.h"

// Same seed and frame order give the same picture, since random is drawn once per pixel.
inline void fill_picture(host::Picture& picture, int frame, std::mt19937& random) {
    picture.width = 320;
    picture.height = 200;
    picture.rgb.resize(320 * 200 * 3);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* p = &picture.rgb[(y * 320 + x) * 3];
            // Heat rises toward the bottom: base 253 at y = 199, 55 at y = 100, negative near the
            // top, plus noise of -32 to 31 and a stripe term that moves 3 pixels a frame.
            const int heat = std::max(0, 255 - (200 - y) * 2 + static_cast<int>(random() % 64) -
                                             32 + ((x + frame * 3) % 40));
            // Heat can reach 323, so red is capped here while green keeps half of it.
            p[0] = static_cast<std::uint8_t>(std::min(heat, 255));
            p[1] = static_cast<std::uint8_t>(heat / 2);
            p[2] = static_cast<std::uint8_t>((x + y + frame) & 0x3F);
        }
    }
}
