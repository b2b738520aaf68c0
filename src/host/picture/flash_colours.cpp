/*
 * Builds the tables FlashColours reads: each sRGB byte in linear light with its luminance weights,
 * and an inverse table from 65536 linear steps back to bytes. flash_colours() makes them once, on
 * first call.
 */
#include "host/picture/flash_colours.h"

#include <cmath>

namespace host {

FlashColours::FlashColours() {
    for (int i = 0; i < 256; ++i) {
        const double c = i / 255.0;
        const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        linear_[i] = static_cast<float>(linear);
        red_weight_[i] = static_cast<float>(0.2126 * linear);
        green_weight_[i] = static_cast<float>(0.7152 * linear);
        blue_weight_[i] = static_cast<float>(0.0722 * linear);
    }
    // Each step of the linear scale to the byte whose linear value is nearest.
    std::size_t byte = 0;
    for (std::size_t step = 0; step < kEncodedSteps; ++step) {
        const float value = static_cast<float>(step) / (kEncodedSteps - 1);
        // linear_ rises with the byte, so the byte only moves forward; on a tie it stays with the
        // lower byte.
        while (byte < 255 && linear_[byte + 1] - value < value - linear_[byte]) {
            ++byte;
        }
        encoded_[step] = static_cast<std::uint8_t>(byte);
    }
}

const FlashColours& flash_colours() {
    static const FlashColours colours;
    return colours;
}

}  // namespace host
