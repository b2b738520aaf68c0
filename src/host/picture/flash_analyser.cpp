#include "host/picture/flash_analyser.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {
namespace {

// Kept between a range's edge and the threshold, so that a colour inside the range stays
// clear of it after rounding and after a video's colour conversion.
constexpr float kLuminanceMargin = 0.01f;
constexpr float kRedMargin = 1.0f;

// Pixels are compared with the last picture, and taken in, in runs of this many: a run that
// stayed as it was (most of a dark picture) completes nothing and is passed over.
constexpr std::size_t kRun = 16;

}  // namespace

void FlashAnalyser::sample_pixel(std::size_t index, const std::uint8_t* rgb) {
    const FlashSample s = colours_.sample(rgb[0], rgb[1], rgb[2]);
    samples_.luminance[index] = s.luminance;
    samples_.red[index] = s.red;
    samples_.saturated[index] = s.saturated_red ? 1.0f : 0.0f;
}

void FlashAnalyser::sample(const std::uint8_t* rgb, std::size_t first, std::size_t count) {
    float* luminance = samples_.luminance.data();
    float* red = samples_.red.data();
    float* saturated = samples_.saturated.data();
    // A run of one colour (black, a band, a text cell) is sampled once.
    std::uint32_t last_colour = ~0u;
    FlashSample s;
    for (std::size_t i = first; i < first + count; ++i) {
        const std::uint8_t* p = rgb + i * 3;
        const std::uint32_t colour = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        if (colour != last_colour) {
            s = colours_.sample(p[0], p[1], p[2]);
            last_colour = colour;
        }
        luminance[i] = s.luminance;
        red[i] = s.red;
        saturated[i] = s.saturated_red ? 1.0f : 0.0f;
    }
}

void FlashAnalyser::resize_to(int width, int height) {
    const int old_width = last_.width, old_height = last_.height;
    FlashPixels resized;
    resized.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int source_y = y * old_height / height;
        for (int x = 0; x < width; ++x) {
            const int source_x = x * old_width / width;
            resized.copy(pixels_, static_cast<std::size_t>(source_y) * old_width + source_x,
                         static_cast<std::size_t>(y) * width + x);
        }
    }
    pixels_ = std::move(resized);
    Picture stretched;
    stretch_picture(last_, width, height, stretched);
    last_ = std::move(stretched);
}

FlashFrame FlashAnalyser::inspect(const Picture& picture) {
    const auto width = static_cast<std::size_t>(std::max(picture.width, 0));
    const auto height = static_cast<std::size_t>(std::max(picture.height, 0));
    const std::size_t count = width * height;
    marks_.assign(count, 0);
    run_changed_.assign((count + kRun - 1) / kRun, 0);
    if (count == 0) {
        return {};
    }
    const bool first = pixels_.size() == 0;
    if (!first && (picture.width != last_.width || picture.height != last_.height)) {
        resize_to(picture.width, picture.height);
    }
    samples_.resize(count);
    FlashFrame frame;
    frame.pixels = count;
    const std::uint8_t* in = picture.rgb.data();
    for (std::size_t run = 0; run < run_changed_.size(); ++run) {
        const std::size_t begin = run * kRun, length = std::min(kRun, count - begin);
        if (!first && std::memcmp(in + begin * 3, last_.rgb.data() + begin * 3, length * 3) == 0) {
            continue;
        }
        run_changed_[run] = 1;
        sample(in, begin, length);
        if (!first) {
            const FlashCounts counts = pixels_.step(samples_, begin, length, false, &marks_[begin]);
            frame.general += counts.general;
            frame.red += counts.red;
        }
    }
    return frame;
}

void FlashAnalyser::replace(std::size_t index, const std::uint8_t* rgb) {
    sample_pixel(index, rgb);
    run_changed_[index / kRun] = 1;
    if (pixels_.size() != 0) {
        pixels_.step(samples_, index, 1, false, &marks_[index]);
    }
}

FlashRange FlashAnalyser::range(std::size_t index) const {
    FlashRange range;
    const float low = pixels_.low_luminance(index), high = pixels_.high_luminance(index);
    if (pixels_.general_direction(index) != 1.0f && low < kFlashDarkLimit) {
        range.high_luminance = low + kFlashStep - kLuminanceMargin;
    }
    if (pixels_.general_direction(index) != -1.0f) {
        range.low_luminance = std::min(high - kFlashStep + kLuminanceMargin, kFlashDarkLimit);
    }
    if (pixels_.red_direction(index) != 1.0f) {
        range.high_red = pixels_.low_red(index) + kRedStep - kRedMargin;
    }
    if (pixels_.red_direction(index) != -1.0f) {
        range.low_red = pixels_.high_red(index) - kRedStep + kRedMargin;
    }
    return range;
}

FlashFrame FlashAnalyser::commit(const Picture& presented, pc::Nanoseconds time) {
    FlashFrame frame;
    frame.pixels = marks_.size();
    if (marks_.empty()) {
        return frame;  // an empty picture shows nothing
    }
    if (pixels_.size() == 0) {
        pixels_.start(samples_);
    } else {
        for (std::size_t run = 0; run < run_changed_.size(); ++run) {
            if (run_changed_[run] != 0) {
                const std::size_t begin = run * kRun;
                const FlashCounts counts = pixels_.step(
                    samples_, begin, std::min(kRun, marks_.size() - begin), true, nullptr);
                frame.general += counts.general;
                frame.red += counts.red;
            }
        }
    }
    keep_last(presented);
    count_picture(frame, time);
    return frame;
}

void FlashAnalyser::keep_last(const Picture& presented) {
    last_.width = presented.width;
    last_.height = presented.height;
    last_.rgb = presented.rgb;
}

void FlashAnalyser::count_picture(const FlashFrame& frame, pc::Nanoseconds time) {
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
}

FlashFrame FlashAnalyser::add(const Picture& picture, pc::Nanoseconds time) {
    const auto width = static_cast<std::size_t>(std::max(picture.width, 0));
    const std::size_t count = width * static_cast<std::size_t>(std::max(picture.height, 0));
    if (pixels_.size() == 0 || count == 0 || picture.width != last_.width ||
        picture.height != last_.height) {
        inspect(picture);
        return commit(picture, time);
    }
    // The usual case in one pass: each changed run is sampled and taken in at once.
    FlashFrame frame;
    frame.pixels = count;
    samples_.resize(count);
    const std::uint8_t* in = picture.rgb.data();
    for (std::size_t begin = 0; begin < count; begin += kRun) {
        const std::size_t length = std::min(kRun, count - begin);
        if (std::memcmp(in + begin * 3, last_.rgb.data() + begin * 3, length * 3) != 0) {
            sample(in, begin, length);
            const FlashCounts counts = pixels_.step(samples_, begin, length, true, nullptr);
            frame.general += counts.general;
            frame.red += counts.red;
        }
    }
    // The marks describe no inspected picture now.
    marks_.clear();
    run_changed_.clear();
    keep_last(picture);
    count_picture(frame, time);
    return frame;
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
