/*
 * Follows each pixel's flash history across presented pictures and counts the pixels that complete
 * a general or red transition, then turns those counts into screen transitions and per-second
 * figures. inspect() samples the runs that differ from last_ and marks what each pixel would
 * complete, replace() changes single pixels, and commit() takes the changed runs into the history
 * and into last_. take_in_at_once() does the same in one pass once a history of the same size
 * exists. count_picture() ends each picture.
 */
#include "host/picture/flash_analyser.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {
namespace {

// Kept between a range's edge and the threshold, so that a colour inside the range stays
// clear of it after rounding and after a video's colour conversion.
constexpr float kLuminanceMargin = 0.01f;
// The same margin on the red scale, which runs from 0 to 320.
constexpr float kRedMargin = 1.0f;

// Pixels are compared with the last picture, and taken in, in runs of this many: a run that
// stayed as it was (most of a dark picture) completes nothing and is passed over.
constexpr std::size_t kRun = 16;

}  // namespace

// Stores the sample where commit() will step it, so a replaced pixel is taken in with its shown
// colour, not its drawn one.
void FlashAnalyser::sample_pixel(std::size_t index, const std::uint8_t* rgb) {
    const FlashSample s = colours_.sample(rgb[0], rgb[1], rgb[2]);
    samples_.luminance[index] = s.luminance;
    samples_.red[index] = s.red;
    samples_.saturated[index] = s.saturated_red ? 1 : 0;
}

void FlashAnalyser::sample(const std::uint8_t* rgb, std::size_t first, std::size_t count,
                           float* luminance, float* red, std::uint8_t* saturated) const {
    // A run of one colour (black, a band, a text cell) is sampled once.
    std::uint32_t last_colour = ~0u;
    FlashSample s;
    for (std::size_t i = first; i < first + count; ++i) {
        const std::uint8_t* p = rgb + i * 3;
        // The bytes fill only the low 24 bits, so no colour equals the starting ~0u and the first
        // pixel of a run is always sampled; outputs are written from index 0 of each array.
        const std::uint32_t colour = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        if (colour != last_colour) {
            s = colours_.sample(p[0], p[1], p[2]);
            last_colour = colour;
        }
        luminance[i - first] = s.luminance;
        red[i - first] = s.red;
        saturated[i - first] = s.saturated_red ? 1 : 0;
    }
}

// Nearest neighbour: widening 320 to 640 gives new x 5 the history of old x 5 * 320 / 640 = 2;
// last_ is stretched too, so inspect() compares runs against a picture of the new size.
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
    // Reset on every call, even for an empty picture, so that a commit() afterward sees no marks
    // and takes nothing in.
    marks_.assign(count, 0);
    // Rounds up: 100 pixels make 7 runs, the last of them 100 - 96 = 4 pixels long.
    run_changed_.assign((count + kRun - 1) / kRun, 0);
    if (count == 0) {
        return {};
    }
    // With no history yet, every run is sampled and marked changed but none is stepped, so a first
    // picture completes nothing and commit() starts the history from these samples.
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
        // An unchanged run keeps zero marks and its old samples; commit() skips it as well,
        // because its run_changed_ entry stays 0.
        if (!first && std::memcmp(in + begin * 3, last_.rgb.data() + begin * 3, length * 3) == 0) {
            continue;
        }
        run_changed_[run] = 1;
        sample(in, begin, length, &samples_.luminance[begin], &samples_.red[begin],
               &samples_.saturated[begin]);
        if (!first) {
            // The flag is false here, as in replace(); commit() steps the same runs again with
            // true.
            const FlashCounts counts =
                pixels_.step(samples_.from(begin), begin, length, false, &marks_[begin]);
            frame.general += counts.general;
            frame.red += counts.red;
        }
    }
    return frame;
}

void FlashAnalyser::replace(std::size_t index, const std::uint8_t* rgb) {
    sample_pixel(index, rgb);
    // The whole run is marked changed, so commit() steps it even if the rest of the run matched
    // the last picture.
    run_changed_[index / kRun] = 1;
    if (pixels_.size() != 0) {
        pixels_.step(samples_.from(index), index, 1, false, &marks_[index]);
    }
}

FlashRange FlashAnalyser::range(std::size_t index) const {
    return range_of(pixels_.saved(index));
}

FlashRange FlashAnalyser::range_of(const FlashPixelState& state) {
    FlashRange range;
    const float general_direction = FlashPixels::general_direction(state);
    const float red_direction = FlashPixels::red_direction(state);
    // A limit is set only where the direction leaves it open: low_luminance 0.3 gives
    // high_luminance 0.3 + 0.1 - 0.01 = 0.39. A darker state of 0.8 or more sets no upper limit.
    if (general_direction != 1.0f && state.low_luminance < kFlashDarkLimit) {
        range.high_luminance = state.low_luminance + kFlashStep - kLuminanceMargin;
    }
    if (general_direction != -1.0f) {
        range.low_luminance =
            std::min(state.high_luminance - kFlashStep + kLuminanceMargin, kFlashDarkLimit);
    }
    if (red_direction != 1.0f) {
        range.high_red = state.low_red + kRedStep - kRedMargin;
    }
    if (red_direction != -1.0f) {
        range.low_red = state.high_red - kRedStep + kRedMargin;
    }
    return range;
}

bool FlashAnalyser::take_in_at_once(const Picture& picture, bool keep_marked, FlashFrame& frame) {
    const auto width = static_cast<std::size_t>(std::max(picture.width, 0));
    const std::size_t count = width * static_cast<std::size_t>(std::max(picture.height, 0));
    if (pixels_.size() == 0 || count == 0 || picture.width != last_.width ||
        picture.height != last_.height) {
        return false;
    }
    frame = FlashFrame{};
    frame.pixels = count;
    marked_.clear();
    const std::uint8_t* in = picture.rgb.data();
    std::uint8_t* last = last_.rgb.data();
    // Each changed run is sampled, taken in and kept at once, its samples never leaving the
    // cache.
    float luminance[kRun], red[kRun];
    std::uint8_t saturated[kRun], marks[kRun];
    FlashPixels::Saved before;
    static_assert(kRun <= FlashPixels::kMostSaved);
    for (std::size_t begin = 0; begin < count; begin += kRun) {
        const std::size_t length = std::min(kRun, count - begin);
        if (std::memcmp(in + begin * 3, last + begin * 3, length * 3) == 0) {
            continue;
        }
        sample(in, begin, length, luminance, red, saturated);
        if (keep_marked) {
            // Histories are saved before the step changes them, so retake() can restore each
            // marked pixel.
            pixels_.save(begin, length, before);
        }
        const FlashCounts counts = pixels_.step({luminance, red, saturated}, begin, length, true,
                                                keep_marked ? marks : nullptr);
        frame.general += counts.general;
        frame.red += counts.red;
        for (std::size_t k = 0; keep_marked && k < length; ++k) {
            if (marks[k] != 0) {
                // Read from last before the memcpy below overwrites the run with the new colours.
                const std::uint8_t* colour = last + (begin + k) * 3;
                marked_.push_back(
                    {begin + k, marks[k], {colour[0], colour[1], colour[2]}, before[k]});
            }
        }
        std::memcpy(last + begin * 3, in + begin * 3, length * 3);
    }
    // The marks describe no inspected picture.
    marks_.clear();
    // Cleared along with marks_, so a commit() after this returns an empty frame and counts
    // nothing.
    run_changed_.clear();
    return true;
}

bool FlashAnalyser::take_in_tentatively(const Picture& picture, FlashFrame& frame) {
    return take_in_at_once(picture, true, frame);
}

void FlashAnalyser::retake(const MarkedPixel& pixel, const std::uint8_t* rgb, FlashFrame& frame) {
    // Undoes what the pixel added to the frame, one per kind in its mark: a mark with only
    // kGeneral takes 1 from general. Its history is then restored and stepped again with the shown
    // colour.
    frame.general -= (pixel.mark & kGeneral) != 0 ? 1 : 0;
    frame.red -= (pixel.mark & kRed) != 0 ? 1 : 0;
    pixels_.restore(pixel.index, pixel.before);
    const FlashSample s = colours_.sample(rgb[0], rgb[1], rgb[2]);
    const std::uint8_t saturated = s.saturated_red ? 1 : 0;
    const FlashCounts counts =
        pixels_.step({&s.luminance, &s.red, &saturated}, pixel.index, 1, true, nullptr);
    frame.general += counts.general;
    frame.red += counts.red;
    std::copy_n(rgb, 3, &last_.rgb[pixel.index * 3]);
}

FlashFrame FlashAnalyser::commit(const Picture& presented, pc::Nanoseconds time) {
    FlashFrame frame;
    frame.pixels = marks_.size();
    if (marks_.empty()) {
        return frame;  // an empty picture shows nothing
    }
    // The first picture starts the history from the samples inspect() wrote and becomes last_
    // whole; it completes nothing but is still counted.
    if (pixels_.size() == 0) {
        pixels_.start(samples_);
        keep_last(presented);
    } else {
        // The runs that did not change hold the presented colours already.
        for (std::size_t run = 0; run < run_changed_.size(); ++run) {
            if (run_changed_[run] != 0) {
                const std::size_t begin = run * kRun,
                                  length = std::min(kRun, marks_.size() - begin);
                const FlashCounts counts =
                    pixels_.step(samples_.from(begin), begin, length, true, nullptr);
                frame.general += counts.general;
                frame.red += counts.red;
                std::memcpy(&last_.rgb[begin * 3], &presented.rgb[begin * 3], length * 3);
            }
        }
    }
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
    // With origin 0 and time 2.5 s this is second 2; the vector grows with zero figures for any
    // second that had no picture.
    const auto second = static_cast<std::size_t>((time - origin_) / kFlashPeriod);
    if (seconds_.size() <= second) {
        seconds_.resize(second + 1);
    }
    FlashSecond& figures = seconds_[second];
    // Each second keeps the highest rolling one-second count seen at any of its pictures.
    figures.general = std::max(figures.general, general_times_.in_period(time));
    figures.red = std::max(figures.red, red_times_.in_period(time));
    if (figures.fails() && first_failure_ == pc::kNever) {
        first_failure_ = time - origin_;
    }
}

FlashFrame FlashAnalyser::add(const Picture& picture, pc::Nanoseconds time) {
    FlashFrame frame;
    if (take_in_at_once(picture, false, frame)) {
        count_picture(frame, time);
        return frame;
    }
    inspect(picture);
    return commit(picture, time);
}

int TransitionTimes::in_period(pc::Nanoseconds time) const {
    // Needs the times in nondecreasing order and counts those later than time - kFlashPeriod:
    // times 0.2, 0.9 and 1.3 s at time 1.5 s give 2.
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
