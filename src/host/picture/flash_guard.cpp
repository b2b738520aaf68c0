/*
 * Holds back the pixels whose change would take a one-second period past the flash limit. pass()
 * tries the analyser's one-pass take-in first. If kinds_to_hold() names a kind, each marked pixel
 * of that kind is blended toward its drawn colour within its old history's range, retaken, and the
 * picture is then counted. Otherwise pass() inspects, holds and commits the output. held_at_ keeps
 * the guard stricter for a period after a hold.
 */
#include "host/picture/flash_guard.h"

#include <algorithm>
#include <cstring>

namespace host {

void blend_within(const std::uint8_t* from, const std::uint8_t* to, const FlashRange& range,
                  std::uint8_t* out) {
    const FlashColours& colours = flash_colours();
    float start[3], end[3];
    for (int c = 0; c < 3; ++c) {
        start[c] = colours.linear(from[c]);
        end[c] = colours.linear(to[c]);
    }
    const FlashSample first = colours.sample(from[0], from[1], from[2]);
    const FlashSample last = colours.sample(to[0], to[1], to[2]);
    // Luminance and red - green - blue are linear along the way: the furthest step each
    // limit allows.
    float step = 1.0f;
    // Luminance is a weighted sum of linear channels, so it changes linearly with step: going from
    // 0.2 toward 0.6 with high_luminance 0.29 gives step 0.09 / 0.4 = 0.225.
    const float luminance_change = last.luminance - first.luminance;
    if (last.luminance > range.high_luminance) {
        step = std::min(step, (range.high_luminance - first.luminance) / luminance_change);
    } else if (last.luminance < range.low_luminance) {
        step = std::min(step, (range.low_luminance - first.luminance) / luminance_change);
    }
    const float excess_start = start[0] - start[1] - start[2];
    const float excess_change = (end[0] - end[1] - end[2]) - excess_start;
    if (last.red > range.high_red) {
        // The red limits are in units of 1/320 of the linear excess, hence the division.
        step = std::min(step, (range.high_red / 320.0f - excess_start) / excess_change);
    } else if (last.red < range.low_red) {
        step = std::min(step, (range.low_red / 320.0f - excess_start) / excess_change);
    }
    step = std::clamp(step, 0.0f, 1.0f);
    // Rounding to bytes may cross a limit: step back until the colour holds.
    for (int attempt = 0; attempt < 4 && step > 0; ++attempt, step *= 0.5f) {
        std::uint8_t colour[3];
        for (int c = 0; c < 3; ++c) {
            colour[c] = colours.encode(start[c] + step * (end[c] - start[c]));
        }
        if (range.holds(colours.sample(colour[0], colour[1], colour[2]))) {
            std::copy_n(colour, 3, out);
            return;
        }
    }
    std::copy_n(from, 3, out);
}

std::size_t FlashGuard::blend_slot(const std::uint8_t* from, const std::uint8_t* to,
                                   const FlashPixelState& before) {
    // The history's floats are hashed by their bit patterns.
    std::uint32_t words[5];
    std::memcpy(&words[0], &before.low_luminance, 4);
    std::memcpy(&words[1], &before.high_luminance, 4);
    std::memcpy(&words[2], &before.low_red, 4);
    std::memcpy(&words[3], &before.high_red, 4);
    words[4] = std::uint32_t{from[0]} | std::uint32_t{from[1]} << 8 | std::uint32_t{from[2]} << 16 |
               std::uint32_t{before.bits} << 24;
    std::uint64_t hash =
        (std::uint64_t{to[0]} | std::uint64_t{to[1]} << 8 | std::uint64_t{to[2]} << 16) *
        0x9e3779b97f4a7c15u;
    for (const std::uint32_t word : words) {
        hash = (hash ^ word) * 0x9e3779b97f4a7c15u;
    }
    // The top 12 bits choose one of the 4096 slots; a collision only costs a remade blend, because
    // pass_taken() compares the slot's colours and history.
    return static_cast<std::size_t>(hash >> 52) & (kBlends - 1);
}

void FlashGuard::hold(const Picture& in, std::uint8_t kinds, Picture& out) {
    out.width = in.width;
    out.height = in.height;
    out.rgb = in.rgb;
    // Needs the analyser to have just inspected in: marks() and range(i) describe that picture,
    // and last() describes the one before it.
    const std::uint8_t* last = analyser_.last().rgb.data();
    const std::vector<std::uint8_t>& marks = analyser_.marks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if ((marks[i] & kinds) == 0) {
            continue;
        }
        std::uint8_t* pixel = &out.rgb[i * 3];
        blend_within(last + i * 3, &in.rgb[i * 3], analyser_.range(i), pixel);
        // replace() makes the analyser take in the blended colour, which commit() then steps.
        analyser_.replace(i, pixel);
    }
}

std::uint8_t FlashGuard::kinds_to_hold(const FlashFrame& frame, pc::Nanoseconds time) const {
    // Only a picture that would make a period fail is changed: a sequence that passes is
    // presented as drawn. Once the guard has had to hold pixels back, it keeps a change in
    // hand for a period, so that a video's colour conversion, which moves colours a little,
    // does not take the sequence over the limit again.
    const bool engaged = held_at_ != pc::kNever && time - held_at_ < kFlashPeriod;
    const int most = engaged ? kMostTransitions - 1 : kMostTransitions;
    std::uint8_t kinds = 0;
    if (active_ && frame.general_counts() && analyser_.general_in_period(time) >= most) {
        kinds |= FlashAnalyser::kGeneral;
    }
    if (active_ && frame.red_counts() && analyser_.red_in_period(time) >= most) {
        kinds |= FlashAnalyser::kRed;
    }
    return kinds;
}

const Picture& FlashGuard::pass_taken(const Picture& in, FlashFrame& frame, pc::Nanoseconds time) {
    const std::uint8_t kinds = kinds_to_hold(frame, time);
    holding_ = kinds != 0;
    if (!holding_) {
        analyser_.finish(frame, time);
        return in;
    }
    out_.width = in.width;
    out_.height = in.height;
    out_.rgb = in.rgb;
    // A picture's few colours and the histories its regions share make the same blend
    // over and over: each is made once and kept.
    blends_.resize(kBlends);
    for (const FlashAnalyser::MarkedPixel& pixel : analyser_.marked()) {
        if ((pixel.mark & kinds) == 0) {
            continue;
        }
        std::uint8_t* shown = &out_.rgb[pixel.index * 3];
        const std::uint8_t* drawn = &in.rgb[pixel.index * 3];
        Blend& blend = blends_[blend_slot(pixel.last_rgb, drawn, pixel.before)];
        if (!blend.made || !std::equal(drawn, drawn + 3, blend.to) ||
            !std::equal(pixel.last_rgb, pixel.last_rgb + 3, blend.from) ||
            !(pixel.before == blend.before)) {
            blend_within(pixel.last_rgb, drawn, FlashAnalyser::range_of(pixel.before), blend.out);
            std::copy_n(pixel.last_rgb, 3, blend.from);
            std::copy_n(drawn, 3, blend.to);
            blend.before = pixel.before;
            blend.made = true;
        }
        std::copy_n(blend.out, 3, shown);
        // retake() swaps the pixel's tentative step for the shown colour and corrects frame before
        // finish() counts it.
        analyser_.retake(pixel, shown, frame);
    }
    analyser_.finish(frame, time);
    ++held_pictures_;
    held_at_ = time;
    return out_;
}

const Picture& FlashGuard::pass(const Picture& in, pc::Nanoseconds time) {
    FlashFrame taken;
    if (analyser_.take_in_tentatively(in, taken)) {
        return pass_taken(in, taken, time);
    }
    // First picture or a size change: inspect, hold if needed, then commit what is actually
    // presented.
    const std::uint8_t kinds = kinds_to_hold(analyser_.inspect(in), time);
    holding_ = kinds != 0;
    if (!holding_) {
        analyser_.commit(in, time);
        return in;
    }
    hold(in, kinds, out_);
    analyser_.commit(out_, time);
    ++held_pictures_;
    held_at_ = time;
    return out_;
}

const Picture& FlashGuard::look(const Picture& in, pc::Nanoseconds time) {
    // Inspects and may hold, but commits nothing, so only pass() moves the history forward.
    const std::uint8_t kinds = kinds_to_hold(analyser_.inspect(in), time);
    if (kinds == 0) {
        return in;
    }
    hold(in, kinds, looked_);
    return looked_;
}

}  // namespace host
