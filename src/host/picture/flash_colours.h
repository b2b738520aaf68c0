// What the flash thresholds read from a colour: its relative luminance and its red.
#pragma once

#include <array>
#include <cstdint>

namespace host {

// One colour as the thresholds see it.
struct FlashSample {
    float luminance = 0;         // relative luminance, 0..1
    float red = 0;               // (R - G - B) x 320 in linear light, negative values as 0
    bool saturated_red = false;  // R / (R + G + B) >= 0.8 in linear light
};

class FlashColours {
  public:
    FlashColours();
    // The sRGB byte `value` in linear light, 0..1.
    float linear(std::uint8_t value) const { return linear_[value]; }
    FlashSample sample(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        const float lr = linear_[r], lg = linear_[g], lb = linear_[b];
        FlashSample s;
        s.luminance = red_weight_[r] + green_weight_[g] + blue_weight_[b];
        const float excess = lr - lg - lb;
        s.red = excess > 0 ? excess * 320.0f : 0.0f;
        const float sum = lr + lg + lb;
        s.saturated_red = sum > 0 && lr >= 0.8f * sum;
        return s;
    }
    // The sRGB byte nearest to the linear value `value` (0..1).
    std::uint8_t encode(float value) const {
        const float clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
        return encoded_[static_cast<std::size_t>(clamped * (kEncodedSteps - 1) + 0.5f)];
    }

  private:
    static constexpr std::size_t kEncodedSteps = 65536;
    std::array<std::uint8_t, kEncodedSteps> encoded_{};
    std::array<float, 256> linear_{};
    std::array<float, 256> red_weight_{}, green_weight_{}, blue_weight_{};
};

// The tables, made once.
const FlashColours& flash_colours();

}  // namespace host
