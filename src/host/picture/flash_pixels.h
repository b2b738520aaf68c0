// Every pixel's flash history, compact: its extremes in luminance and red as exact floats,
// one array per field, and its directions and saturation in one byte. The step takes a
// picture's samples in four pixels at a time with SSE2 where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Samples of consecutive pixels, from the first one stepped.
struct FlashSampleRun {
    const float* luminance;
    const float* red;
    const std::uint8_t* saturated;  // 1 or 0
};

// A picture's colours as the thresholds see them, one array per field.
struct FlashSamples {
    std::vector<float> luminance, red;
    std::vector<std::uint8_t> saturated;  // 1 or 0
    void resize(std::size_t count);
    FlashSampleRun from(std::size_t first) const {
        return {&luminance[first], &red[first], &saturated[first]};
    }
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

// One pixel's history as FlashPixels keeps it.
struct FlashPixelState {
    float low_luminance, high_luminance, low_red, high_red;
    std::uint8_t bits;
    bool operator==(const FlashPixelState&) const = default;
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
    FlashPixelState saved(std::size_t i) const {
        return {low_luminance_[i], high_luminance_[i], low_red_[i], high_red_[i], state_[i]};
    }
    // The histories of pixels [first, first + count), field by field.
    struct Saved {
        float low_luminance[16], high_luminance[16], low_red[16], high_red[16];
        std::uint8_t bits[16];
        FlashPixelState operator[](std::size_t k) const {
            return {low_luminance[k], high_luminance[k], low_red[k], high_red[k], bits[k]};
        }
    };
    static constexpr std::size_t kMostSaved = 16;
    void save(std::size_t first, std::size_t count, Saved& out) const;
    void restore(std::size_t i, const FlashPixelState& state) {
        low_luminance_[i] = state.low_luminance;
        high_luminance_[i] = state.high_luminance;
        low_red_[i] = state.low_red;
        high_red_[i] = state.high_red;
        state_[i] = state.bits;
    }

    // Pixels [first, first + count) against `samples` (those of the same pixels): what
    // each completes into `marks` (may be null) and the counts; with `take_in` the pixels
    // take their samples in.
    FlashCounts step(const FlashSampleRun& samples, std::size_t first, std::size_t count,
                     bool take_in, std::uint8_t* marks);

    // The extremes since the last transition and its direction (+1 rose, -1 fell, 0 none).
    float low_luminance(std::size_t i) const { return low_luminance_[i]; }
    float high_luminance(std::size_t i) const { return high_luminance_[i]; }
    float general_direction(std::size_t i) const { return direction(state_[i], kRose, kFell); }
    float low_red(std::size_t i) const { return low_red_[i]; }
    float high_red(std::size_t i) const { return high_red_[i]; }
    float red_direction(std::size_t i) const { return direction(state_[i], kRedRose, kRedFell); }
    // The same of a saved state.
    static float general_direction(const FlashPixelState& s) {
        return direction(s.bits, kRose, kFell);
    }
    static float red_direction(const FlashPixelState& s) {
        return direction(s.bits, kRedRose, kRedFell);
    }
    // Whether the colour of the pixel's extreme in red was a saturated red.
    bool low_saturated(std::size_t i) const { return (state_[i] & kLowSaturated) != 0; }
    bool high_saturated(std::size_t i) const { return (state_[i] & kHighSaturated) != 0; }

  private:
    // Bits of a pixel's state byte.
    enum StateBit : std::uint8_t {
        kRose = 1,
        kFell = 2,
        kRedRose = 4,
        kRedFell = 8,
        kLowSaturated = 16,
        kHighSaturated = 32,
    };
    static float direction(std::uint8_t bits, std::uint8_t rose, std::uint8_t fell) {
        return (bits & rose) != 0 ? 1.0f : ((bits & fell) != 0 ? -1.0f : 0.0f);
    }
    FlashCounts step_one(const FlashSampleRun& samples, std::size_t first, std::size_t i,
                         bool take_in, std::uint8_t* mark);

    std::vector<float> low_luminance_, high_luminance_, low_red_, high_red_;
    std::vector<std::uint8_t> state_;  // StateBit
};

}  // namespace host
