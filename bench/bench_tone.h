// The benchmarks' line input: a steady 1 kHz tone at 0.8 of full scale on both channels.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pc/sound/analogue.h"

class BenchTone : public pc::AnalogueSource {
  public:
    void read(float* out, std::size_t frames, std::uint32_t rate) override {
        for (std::size_t i = 0; i < frames; ++i) {
            const float s = 0.8f * static_cast<float>(std::sin(phase_));
            out[2 * i] = s;
            out[2 * i + 1] = s;
            phase_ += 2.0 * M_PI * 1000.0 / rate;
        }
    }

  private:
    double phase_ = 0.0;
};
