#include "host/picture/flash_pixels.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/picture/flash_analyser.h"

namespace host {

void FlashSamples::resize(std::size_t count) {
    luminance.resize(count);
    red.resize(count);
    saturated.resize(count);
}

void FlashPixels::resize(std::size_t count) {
    for (std::vector<float>* field :
         {&low_luminance_, &high_luminance_, &general_direction_, &low_red_, &high_red_,
          &red_direction_, &low_saturated_, &high_saturated_}) {
        field->resize(count);
    }
}

void FlashPixels::start(const FlashSamples& samples) {
    low_luminance_ = high_luminance_ = samples.luminance;
    low_red_ = high_red_ = samples.red;
    low_saturated_ = high_saturated_ = samples.saturated;
    general_direction_.assign(samples.luminance.size(), 0.0f);
    red_direction_.assign(samples.luminance.size(), 0.0f);
}

void FlashPixels::copy(const FlashPixels& source, std::size_t from, std::size_t to) {
    low_luminance_[to] = source.low_luminance_[from];
    high_luminance_[to] = source.high_luminance_[from];
    general_direction_[to] = source.general_direction_[from];
    low_red_[to] = source.low_red_[from];
    high_red_[to] = source.high_red_[from];
    red_direction_[to] = source.red_direction_[from];
    low_saturated_[to] = source.low_saturated_[from];
    high_saturated_[to] = source.high_saturated_[from];
}

// The same tests as the four-pixel step below, on one pixel.
FlashCounts FlashPixels::step_one(const FlashSamples& samples, std::size_t i, bool take_in,
                                  std::uint8_t* mark) {
    const float luminance = samples.luminance[i], red = samples.red[i];
    const bool saturated = samples.saturated[i] > 0.5f;
    const bool up = general_direction_[i] != 1.0f && luminance - low_luminance_[i] >= kFlashStep &&
                    low_luminance_[i] < kFlashDarkLimit;
    const bool down = !up && general_direction_[i] != -1.0f &&
                      high_luminance_[i] - luminance >= kFlashStep && luminance < kFlashDarkLimit;
    const bool red_up = red_direction_[i] != 1.0f && red - low_red_[i] > kRedStep &&
                        (saturated || low_saturated_[i] > 0.5f);
    const bool red_down = !red_up && red_direction_[i] != -1.0f && high_red_[i] - red > kRedStep &&
                          (saturated || high_saturated_[i] > 0.5f);
    if (mark != nullptr) {
        *mark = static_cast<std::uint8_t>((up ? kGeneralUp : 0) | (down ? kGeneralDown : 0) |
                                          (red_up ? kRedUp : 0) | (red_down ? kRedDown : 0));
    }
    if (take_in) {
        if (up || down) {
            general_direction_[i] = up ? 1.0f : -1.0f;
            low_luminance_[i] = high_luminance_[i] = luminance;
        } else {
            low_luminance_[i] = std::min(low_luminance_[i], luminance);
            high_luminance_[i] = std::max(high_luminance_[i], luminance);
        }
        if (red_up || red_down) {
            red_direction_[i] = red_up ? 1.0f : -1.0f;
            low_red_[i] = high_red_[i] = red;
            low_saturated_[i] = high_saturated_[i] = samples.saturated[i];
        } else {
            if (red < low_red_[i]) {
                low_red_[i] = red;
                low_saturated_[i] = samples.saturated[i];
            }
            if (red > high_red_[i]) {
                high_red_[i] = red;
                high_saturated_[i] = samples.saturated[i];
            }
        }
    }
    return {up || down ? 1u : 0u, red_up || red_down ? 1u : 0u};
}

#if defined(__SSE2__)
namespace {

__m128 select(__m128 mask, __m128 if_set, __m128 otherwise) {
    return _mm_or_ps(_mm_and_ps(mask, if_set), _mm_andnot_ps(mask, otherwise));
}

int bits(__m128 mask) {
    return _mm_movemask_ps(mask);
}

// Set lanes of a four-lane mask.
constexpr std::uint8_t kLanesSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

}  // namespace
#endif

FlashCounts FlashPixels::step(const FlashSamples& samples, std::size_t first, std::size_t count,
                              bool take_in, std::uint8_t* marks) {
    FlashCounts counts;
    std::size_t i = first;
    const std::size_t end = first + count;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f), minus_one = _mm_set1_ps(-1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 step = _mm_set1_ps(kFlashStep), dark = _mm_set1_ps(kFlashDarkLimit);
    const __m128 red_step = _mm_set1_ps(kRedStep);
    for (; i + 4 <= end; i += 4) {
        const __m128 luminance = _mm_loadu_ps(&samples.luminance[i]);
        const __m128 low = _mm_loadu_ps(&low_luminance_[i]);
        const __m128 high = _mm_loadu_ps(&high_luminance_[i]);
        const __m128 direction = _mm_loadu_ps(&general_direction_[i]);
        const __m128 up = _mm_and_ps(_mm_and_ps(_mm_cmpneq_ps(direction, one),
                                                _mm_cmpge_ps(_mm_sub_ps(luminance, low), step)),
                                     _mm_cmplt_ps(low, dark));
        const __m128 down = _mm_andnot_ps(
            up, _mm_and_ps(_mm_and_ps(_mm_cmpneq_ps(direction, minus_one),
                                      _mm_cmpge_ps(_mm_sub_ps(high, luminance), step)),
                           _mm_cmplt_ps(luminance, dark)));
        const __m128 general = _mm_or_ps(up, down);

        const __m128 red = _mm_loadu_ps(&samples.red[i]);
        const __m128 saturated_sample = _mm_loadu_ps(&samples.saturated[i]);
        const __m128 saturated = _mm_cmpgt_ps(saturated_sample, half);
        const __m128 low_red = _mm_loadu_ps(&low_red_[i]);
        const __m128 high_red = _mm_loadu_ps(&high_red_[i]);
        const __m128 red_direction = _mm_loadu_ps(&red_direction_[i]);
        const __m128 low_saturated = _mm_loadu_ps(&low_saturated_[i]);
        const __m128 high_saturated = _mm_loadu_ps(&high_saturated_[i]);
        const __m128 red_up =
            _mm_and_ps(_mm_and_ps(_mm_cmpneq_ps(red_direction, one),
                                  _mm_cmpgt_ps(_mm_sub_ps(red, low_red), red_step)),
                       _mm_or_ps(saturated, _mm_cmpgt_ps(low_saturated, half)));
        const __m128 red_down = _mm_andnot_ps(
            red_up, _mm_and_ps(_mm_and_ps(_mm_cmpneq_ps(red_direction, minus_one),
                                          _mm_cmpgt_ps(_mm_sub_ps(high_red, red), red_step)),
                               _mm_or_ps(saturated, _mm_cmpgt_ps(high_saturated, half))));
        const __m128 red_change = _mm_or_ps(red_up, red_down);

        const int general_bits = bits(general), red_bits = bits(red_change);
        counts.general += kLanesSet[general_bits];
        counts.red += kLanesSet[red_bits];
        if (marks != nullptr) {
            const int up_bits = bits(up), down_bits = bits(down);
            const int red_up_bits = bits(red_up), red_down_bits = bits(red_down);
            for (int lane = 0; lane < 4; ++lane) {
                marks[i - first + static_cast<std::size_t>(lane)] = static_cast<std::uint8_t>(
                    (up_bits >> lane & 1) * kGeneralUp | (down_bits >> lane & 1) * kGeneralDown |
                    (red_up_bits >> lane & 1) * kRedUp | (red_down_bits >> lane & 1) * kRedDown);
            }
        }
        if (!take_in) {
            continue;
        }
        _mm_storeu_ps(&low_luminance_[i], select(general, luminance, _mm_min_ps(low, luminance)));
        _mm_storeu_ps(&high_luminance_[i], select(general, luminance, _mm_max_ps(high, luminance)));
        _mm_storeu_ps(&general_direction_[i], select(up, one, select(down, minus_one, direction)));
        const __m128 lower = _mm_or_ps(red_change, _mm_cmplt_ps(red, low_red));
        const __m128 higher = _mm_or_ps(red_change, _mm_cmpgt_ps(red, high_red));
        _mm_storeu_ps(&low_red_[i], select(lower, red, low_red));
        _mm_storeu_ps(&low_saturated_[i], select(lower, saturated_sample, low_saturated));
        _mm_storeu_ps(&high_red_[i], select(higher, red, high_red));
        _mm_storeu_ps(&high_saturated_[i], select(higher, saturated_sample, high_saturated));
        _mm_storeu_ps(&red_direction_[i],
                      select(red_up, one, select(red_down, minus_one, red_direction)));
    }
#endif
    for (; i < end; ++i) {
        const FlashCounts one =
            step_one(samples, i, take_in, marks != nullptr ? &marks[i - first] : nullptr);
        counts.general += one.general;
        counts.red += one.red;
    }
    return counts;
}

}  // namespace host
