// Every pixel's flash history, one array per field, and the step that takes a picture's
// samples in: four pixels at a time with SSE2 where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// A picture's colours as the thresholds see them, one array per field.
struct FlashSamples {
    std::vector<float> luminance, red, saturated;  // saturated: 1 or 0
    void resize(std::size_t count);
};

// What each pixel completes (FlashAnalyser's marks).
enum FlashMark : std::uint8_t {
    kGeneralUp = 1,
    kGeneralDown = 2,
    kRedUp = 4,
    kRedDown = 8,
    kGeneral = kGeneralUp | kGeneralDown,
    kRed = kRedUp | kRedDown,
};

struct FlashCounts {
    std::size_t general = 0, red = 0;
};

class FlashPixels {
  public:
    std::size_t size() const { return low_luminance_.size(); }
    // Pixels with the samples as their only history.
    void start(const FlashSamples& samples);
    // The history of pixel `from` of `source` becomes that of pixel `to`.
    void copy(const FlashPixels& source, std::size_t from, std::size_t to);
    void resize(std::size_t count);

    // Pixels [first, first + count) against samples [first, first + count): what each
    // completes into `marks` (may be null) and the counts; with `take_in` the pixels take
    // their samples in.
    FlashCounts step(const FlashSamples& samples, std::size_t first, std::size_t count,
                     bool take_in, std::uint8_t* marks);

    // The extremes since the last transition and its direction (+1 rose, -1 fell, 0 none).
    float low_luminance(std::size_t i) const { return low_luminance_[i]; }
    float high_luminance(std::size_t i) const { return high_luminance_[i]; }
    float general_direction(std::size_t i) const { return general_direction_[i]; }
    float low_red(std::size_t i) const { return low_red_[i]; }
    float high_red(std::size_t i) const { return high_red_[i]; }
    float red_direction(std::size_t i) const { return red_direction_[i]; }

  private:
    FlashCounts step_one(const FlashSamples& samples, std::size_t i, bool take_in,
                         std::uint8_t* mark);

    std::vector<float> low_luminance_, high_luminance_, general_direction_;
    std::vector<float> low_red_, high_red_, red_direction_;
    std::vector<float> low_saturated_, high_saturated_;  // 1 or 0
};

}  // namespace host
