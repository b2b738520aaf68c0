#include "host/picture/flash_analyser.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {
namespace {

// Kept between a range's edge and the threshold, so that a colour inside the range stays
// clear of it after rounding.
constexpr float kLuminanceMargin = 0.01f;
constexpr float kRedMargin = 1.0f;

}  // namespace

std::uint8_t FlashAnalyser::mark(const PixelState& state, const FlashSample& sample) const {
    std::uint8_t mark = 0;
    if (state.general_direction != 1 && sample.luminance - state.low_luminance >= kFlashStep &&
        state.low_luminance < kFlashDarkLimit) {
        mark |= kGeneralUp;
    } else if (state.general_direction != -1 &&
               state.high_luminance - sample.luminance >= kFlashStep &&
               sample.luminance < kFlashDarkLimit) {
        mark |= kGeneralDown;
    }
    if (state.red_direction != 1 && sample.red - state.low_red > kRedStep &&
        (sample.saturated_red || state.low_saturated)) {
        mark |= kRedUp;
    } else if (state.red_direction != -1 && state.high_red - sample.red > kRedStep &&
               (sample.saturated_red || state.high_saturated)) {
        mark |= kRedDown;
    }
    return mark;
}

void FlashAnalyser::resize_to(int width, int height) {
    const int old_width = last_.width, old_height = last_.height;
    std::vector<PixelState> resized(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int source_y = y * old_height / height;
        for (int x = 0; x < width; ++x) {
            const int source_x = x * old_width / width;
            resized[static_cast<std::size_t>(y) * width + x] =
                states_[static_cast<std::size_t>(source_y) * old_width + source_x];
        }
    }
    states_ = std::move(resized);
    Picture stretched;
    stretch_picture(last_, width, height, stretched);
    last_ = std::move(stretched);
}

FlashFrame FlashAnalyser::inspect(const Picture& picture) {
    const auto width = static_cast<std::size_t>(std::max(picture.width, 0));
    const auto height = static_cast<std::size_t>(std::max(picture.height, 0));
    const std::size_t count = width * height;
    if (count == 0) {
        samples_.clear();
        marks_.clear();
        return {};
    }
    const bool first = states_.empty();
    if (!first && (picture.width != last_.width || picture.height != last_.height)) {
        resize_to(picture.width, picture.height);
    }
    samples_.resize(count);
    marks_.resize(count);
    FlashFrame frame;
    frame.pixels = count;
    const std::uint8_t* in = picture.rgb.data();
    const std::uint8_t* before = first ? nullptr : last_.rgb.data();
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t row = y * width;
        // Most of a picture often stays as it was: a row that did is passed over whole.
        if (!first && std::memcmp(in + row * 3, before + row * 3, width * 3) == 0) {
            std::fill_n(marks_.begin() + static_cast<std::ptrdiff_t>(row), width, 0);
            continue;
        }
        for (std::size_t i = row; i < row + width; ++i) {
            const std::uint8_t* p = in + i * 3;
            if (!first && p[0] == before[i * 3] && p[1] == before[i * 3 + 1] &&
                p[2] == before[i * 3 + 2]) {
                marks_[i] = 0;  // an unchanged colour completes nothing
                continue;
            }
            const FlashSample sample = colours_.sample(p[0], p[1], p[2]);
            samples_[i] = sample;
            const std::uint8_t m = first ? 0 : mark(states_[i], sample);
            marks_[i] = static_cast<std::uint8_t>(kChanged | m);
            frame.general += (m & kGeneral) != 0 ? 1 : 0;
            frame.red += (m & kRed) != 0 ? 1 : 0;
        }
    }
    return frame;
}

void FlashAnalyser::replace(std::size_t index, const std::uint8_t* rgb) {
    samples_[index] = colours_.sample(rgb[0], rgb[1], rgb[2]);
    const std::uint8_t m = states_.empty() ? 0 : mark(states_[index], samples_[index]);
    marks_[index] = static_cast<std::uint8_t>(kChanged | m);
}

FlashRange FlashAnalyser::range(std::size_t index) const {
    FlashRange range;
    const PixelState& state = states_[index];
    if (state.general_direction != 1 && state.low_luminance < kFlashDarkLimit) {
        range.high_luminance = state.low_luminance + kFlashStep - kLuminanceMargin;
    }
    if (state.general_direction != -1) {
        range.low_luminance =
            std::min(state.high_luminance - kFlashStep + kLuminanceMargin, kFlashDarkLimit);
    }
    if (state.red_direction != 1) {
        range.high_red = state.low_red + kRedStep - kRedMargin;
    }
    if (state.red_direction != -1) {
        range.low_red = state.high_red - kRedStep + kRedMargin;
    }
    return range;
}

FlashFrame FlashAnalyser::commit(const Picture& presented, pc::Nanoseconds time) {
    FlashFrame frame;
    frame.pixels = marks_.size();
    if (marks_.empty()) {
        return frame;  // an empty picture shows nothing
    }
    if (states_.empty()) {
        states_.resize(samples_.size());
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            const FlashSample& s = samples_[i];
            states_[i] = {s.luminance, s.luminance, s.red,           s.red,
                          0,           0,           s.saturated_red, s.saturated_red};
        }
    } else {
        for (std::size_t i = 0; i < marks_.size(); ++i) {
            const std::uint8_t m = marks_[i];
            if (m == 0) {
                continue;
            }
            const FlashSample& s = samples_[i];
            PixelState& state = states_[i];
            if ((m & kGeneral) != 0) {
                state.general_direction = (m & kGeneralUp) != 0 ? 1 : -1;
                state.low_luminance = state.high_luminance = s.luminance;
                ++frame.general;
            } else {
                state.low_luminance = std::min(state.low_luminance, s.luminance);
                state.high_luminance = std::max(state.high_luminance, s.luminance);
            }
            if ((m & kRed) != 0) {
                state.red_direction = (m & kRedUp) != 0 ? 1 : -1;
                state.low_red = state.high_red = s.red;
                state.low_saturated = state.high_saturated = s.saturated_red;
                ++frame.red;
            } else {
                if (s.red < state.low_red) {
                    state.low_red = s.red;
                    state.low_saturated = s.saturated_red;
                }
                if (s.red > state.high_red) {
                    state.high_red = s.red;
                    state.high_saturated = s.saturated_red;
                }
            }
        }
    }
    last_.width = presented.width;
    last_.height = presented.height;
    last_.rgb = presented.rgb;

    if (origin_ == pc::kNever) {
        origin_ = time;
    }
    ++pictures_;
    if (frame.general_counts()) {
        general_times_.add(time);
    }
    if (frame.red_counts()) {
        red_times_.add(time);
    }
    general_times_.forget_before(time);
    red_times_.forget_before(time);
    const auto second = static_cast<std::size_t>((time - origin_) / kFlashPeriod);
    if (seconds_.size() <= second) {
        seconds_.resize(second + 1);
    }
    FlashSecond& figures = seconds_[second];
    figures.general = std::max(figures.general, general_times_.in_period(time));
    figures.red = std::max(figures.red, red_times_.in_period(time));
    if (figures.fails() && first_failure_ == pc::kNever) {
        first_failure_ = time - origin_;
    }
    return frame;
}

FlashFrame FlashAnalyser::add(const Picture& picture, pc::Nanoseconds time) {
    inspect(picture);
    return commit(picture, time);
}

int TransitionTimes::in_period(pc::Nanoseconds time) const {
    const auto first = std::upper_bound(times_.begin(), times_.end(), time - kFlashPeriod);
    return static_cast<int>(times_.end() - first);
}

int FlashAnalyser::general_in_period(pc::Nanoseconds time) const {
    return general_times_.in_period(time);
}

int FlashAnalyser::red_in_period(pc::Nanoseconds time) const {
    return red_times_.in_period(time);
}

}  // namespace host
