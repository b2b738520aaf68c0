// Flashes in a sequence of presented pictures, by the thresholds for photosensitive
// viewers: a general flash is a pair of opposing changes in relative luminance of at least
// 0.1 where the darker state is below 0.8; a red flash a pair of opposing changes of more
// than 20 in (R - G - B) x 320 involving a saturated red. A change counts where at least a
// quarter of the picture's pixels make it in the same picture; a sequence fails where a
// one-second period holds more than three flashes of either kind. No host library: the
// window, the renders and the page share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/display/scanout.h"
#include "host/picture/flash_colours.h"
#include "host/picture/flash_pixels.h"
#include "pc/machine/types.h"

namespace host {

inline constexpr float kFlashStep = 0.1f;       // the least change in luminance that counts
inline constexpr float kFlashDarkLimit = 0.8f;  // ... where the darker state is below this
inline constexpr float kRedStep = 20.0f;        // a change in red must be more than this
inline constexpr int kMostFlashes = 3;          // per one-second period
// A flash is two transitions, so a period passes with at most this many.
inline constexpr int kMostTransitions = 2 * kMostFlashes;
inline constexpr pc::Nanoseconds kFlashPeriod = pc::kSecond;

// How many pixels of one picture complete a transition of each kind.
struct FlashFrame {
    std::size_t pixels = 0;
    std::size_t general = 0;
    std::size_t red = 0;
    // At least a quarter of the picture: a transition of the whole screen.
    bool general_counts() const { return pixels > 0 && general * 4 >= pixels; }
    bool red_counts() const { return pixels > 0 && red * 4 >= pixels; }
};

// The most transitions of the screen in a one-second period ending in one second.
struct FlashSecond {
    int general = 0;
    int red = 0;
    bool fails() const { return general > kMostTransitions || red > kMostTransitions; }
};

// The times of a kind of the screen's transitions, as far back as one period.
class TransitionTimes {
  public:
    // A transition at `time`, never earlier than the last one added.
    void add(pc::Nanoseconds time) { times_.push_back(time); }
    // Forgets the transitions that no period ending at `time` or later holds.
    void forget_before(pc::Nanoseconds time) {
        while (!times_.empty() && times_.front() <= time - kFlashPeriod) {
            times_.pop_front();
        }
    }
    // The transitions in the period that ends at `time`.
    int in_period(pc::Nanoseconds time) const;

  private:
    std::deque<pc::Nanoseconds> times_;
};

// What a pixel may show without completing a transition.
struct FlashRange {
    float low_luminance = 0, high_luminance = 1;
    float low_red = 0, high_red = 320;
    bool holds(const FlashSample& s) const {
        return s.luminance >= low_luminance && s.luminance <= high_luminance && s.red >= low_red &&
               s.red <= high_red;
    }
};

class FlashAnalyser {
  public:
    // Per pixel of the picture last inspected: what it would complete (kGeneralUp, ...).
    using enum FlashMark;

    // What presenting `picture` next would do, against the pictures taken in so far. A
    // picture of another size is compared with the last one stretched to its size.
    FlashFrame inspect(const Picture& picture);
    // Marks of the pixels of the picture last inspected.
    const std::vector<std::uint8_t>& marks() const { return marks_; }
    // Pixel `index` of the inspected picture is shown as `rgb` instead; its mark follows.
    void replace(std::size_t index, const std::uint8_t* rgb);
    // Takes in the picture last inspected (with its replaced pixels) as presented at
    // `time`, never earlier than the last. Returns what it completed.
    FlashFrame commit(const Picture& presented, pc::Nanoseconds time);
    // inspect() and commit() in one.
    FlashFrame add(const Picture& picture, pc::Nanoseconds time);

    // The presenting stage's way, in one pass where it can: takes `picture` in as inspect()
    // and commit() would, keeping what each pixel that completes a transition had before
    // (marked()), so that it may still be shown otherwise (retake()); finish() then counts
    // the picture. False, taking nothing in, for a first picture or one of another size.
    bool take_in_tentatively(const Picture& picture, FlashFrame& frame);
    struct MarkedPixel {
        std::size_t index;         // in the picture
        std::uint8_t mark;         // what it completes
        std::uint8_t last_rgb[3];  // the colour presented before
        FlashPixelState before;    // its history before
    };
    const std::vector<MarkedPixel>& marked() const { return marked_; }
    // Marked pixel `pixel` is presented as `rgb` instead: `frame` follows.
    void retake(const MarkedPixel& pixel, const std::uint8_t* rgb, FlashFrame& frame);
    void finish(const FlashFrame& frame, pc::Nanoseconds time) { count_picture(frame, time); }
    // What a pixel with history `state` may show without completing a transition.
    static FlashRange range_of(const FlashPixelState& state);

    // What pixel `index` of a picture of the inspected size may show without completing
    // a transition (red kept to its limits whether or not the colour is a saturated red).
    FlashRange range(std::size_t index) const;
    // The last picture taken in (stretched to the size inspected since).
    const Picture& last() const { return last_; }

    // Transitions of the screen counted in the one-second period that ends at `time`.
    int general_in_period(pc::Nanoseconds time) const;
    int red_in_period(pc::Nanoseconds time) const;

    // Figures per second since the first picture taken in.
    const std::vector<FlashSecond>& seconds() const { return seconds_; }
    std::uint64_t pictures() const { return pictures_; }
    // When the first period over the limit ended, from the first picture; kNever if none.
    pc::Nanoseconds first_failure() const { return first_failure_; }

  private:
    // The sample of pixel `index`, shown as `rgb`.
    void sample_pixel(std::size_t index, const std::uint8_t* rgb);
    // The samples of pixels [first, first + count) of the picture `rgb`, from index 0 of
    // each field.
    void sample(const std::uint8_t* rgb, std::size_t first, std::size_t count, float* luminance,
                float* red, std::uint8_t* saturated) const;
    void resize_to(int width, int height);
    // The screen's transitions and the figures of the second, for a picture taken in.
    void count_picture(const FlashFrame& frame, pc::Nanoseconds time);
    void keep_last(const Picture& presented);
    // inspect() and commit() in one pass where the picture allows (see
    // take_in_tentatively()), keeping the marked pixels if asked.
    bool take_in_at_once(const Picture& picture, bool keep_marked, FlashFrame& frame);
    const FlashColours& colours_ = flash_colours();
    Picture last_;
    FlashPixels pixels_;
    FlashSamples samples_;
    std::vector<std::uint8_t> marks_;
    std::vector<std::uint8_t> run_changed_;  // of the picture inspected: runs to take in
    std::vector<MarkedPixel> marked_;
    TransitionTimes general_times_, red_times_;
    std::vector<FlashSecond> seconds_;
    pc::Nanoseconds origin_ = pc::kNever;
    pc::Nanoseconds first_failure_ = pc::kNever;
    std::uint64_t pictures_ = 0;
};

}  // namespace host
