/*
 * Keeps each pixel's flash history as four float arrays of extremes and one state byte, and steps
 * a picture's samples against it to find completed luminance and red transitions. start() seeds
 * the history from one picture. step() then compares each later picture's samples with the stored
 * extremes, writes up/down marks, counts the transitions and, with take_in, folds the samples into
 * the history. The SSE2 loop handles four pixels per pass, and step_one() applies the same tests
 * and updates to the rest, or to every pixel without SSE2. save(), copy() and the header's
 * restore() move histories between pixels and snapshots.
 */
#include "host/picture/flash_pixels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/picture/flash_analyser.h"

namespace host {

// Keeps the three sample arrays the same length so from() can point into all three at one pixel.
void FlashSamples::resize(std::size_t count) {
    luminance.resize(count);
    red.resize(count);
    saturated.resize(count);
}

// All five arrays must share one length because size() reads only low_luminance_; new entries are
// zero.
void FlashPixels::resize(std::size_t count) {
    for (std::vector<float>* field : {&low_luminance_, &high_luminance_, &low_red_, &high_red_}) {
        field->resize(count);
    }
    state_.resize(count);
}

// Both extremes of each pixel start at its own sample and no direction bit is set, so nothing is
// counted until a later sample moves far enough from this one.
void FlashPixels::start(const FlashSamples& samples) {
    low_luminance_ = high_luminance_ = samples.luminance;
    low_red_ = high_red_ = samples.red;
    state_.resize(samples.saturated.size());
    for (std::size_t i = 0; i < state_.size(); ++i) {
        // A saturated sample is both the low and the high red extreme, so both saturation bits are
        // set; otherwise the byte is 0.
        state_[i] = samples.saturated[i] != 0 ? kLowSaturated | kHighSaturated : 0;
    }
}

// `to` must already be in range here (after resize) and `from` in range of `source`.
void FlashPixels::copy(const FlashPixels& source, std::size_t from, std::size_t to) {
    low_luminance_[to] = source.low_luminance_[from];
    high_luminance_[to] = source.high_luminance_[from];
    low_red_[to] = source.low_red_[from];
    high_red_[to] = source.high_red_[from];
    state_[to] = source.state_[from];
}

// Copies at most kMostSaved pixels, so pixels [first, first + n) must exist; each field goes to
// its own array, from which Saved::operator[] rebuilds one pixel's state.
void FlashPixels::save(std::size_t first, std::size_t count, Saved& out) const {
    const std::size_t n = std::min(count, kMostSaved);
    std::memcpy(out.low_luminance, &low_luminance_[first], n * sizeof(float));
    std::memcpy(out.high_luminance, &high_luminance_[first], n * sizeof(float));
    std::memcpy(out.low_red, &low_red_[first], n * sizeof(float));
    std::memcpy(out.high_red, &high_red_[first], n * sizeof(float));
    std::memcpy(out.bits, &state_[first], n);
}

// The same tests as the four-pixel step below, on one pixel.
FlashCounts FlashPixels::step_one(const FlashSampleRun& samples, std::size_t first, std::size_t i,
                                  bool take_in, std::uint8_t* mark) {
    // `samples` begins at pixel `first`, so pixel i's sample sits at i - first: with first 8 and i
    // 10 it reads index 2.
    const std::size_t k = i - first;
    const float luminance = samples.luminance[k], red = samples.red[k];
    const bool saturated = samples.saturated[k] != 0;
    const std::uint8_t state = state_[i];
    // A rise counts only if the last transition was not a rise, the sample is at least kFlashStep
    // above the low since then and that low was under kFlashDarkLimit; directions therefore
    // alternate, so after a rise the next counted change is a fall.
    const bool up = (state & kRose) == 0 && luminance - low_luminance_[i] >= kFlashStep &&
                    low_luminance_[i] < kFlashDarkLimit;
    // A fall is tested only when no rise was found, so at most one of the two holds; it needs the
    // new sample itself under kFlashDarkLimit.
    const bool down = !up && (state & kFell) == 0 && high_luminance_[i] - luminance >= kFlashStep &&
                      luminance < kFlashDarkLimit;
    // A red change needs a strict excess over kRedStep and a saturated red at one end: this sample
    // or the stored extreme it is measured from.
    const bool red_up = (state & kRedRose) == 0 && red - low_red_[i] > kRedStep &&
                        (saturated || (state & kLowSaturated) != 0);
    const bool red_down = !red_up && (state & kRedFell) == 0 && high_red_[i] - red > kRedStep &&
                          (saturated || (state & kHighSaturated) != 0);
    if (mark != nullptr) {
        *mark = static_cast<std::uint8_t>((up ? kGeneralUp : 0) | (down ? kGeneralDown : 0) |
                                          (red_up ? kRedUp : 0) | (red_down ? kRedDown : 0));
    }
    // Without take_in the history is untouched, so the same samples tested again give the same
    // answer.
    if (take_in) {
        std::uint8_t next = state;
        // A transition restarts the history: the direction bits become the new one and both
        // extremes collapse to this sample, so the next change is measured from here; otherwise
        // the extremes only widen.
        if (up || down) {
            next = static_cast<std::uint8_t>((next & ~(kRose | kFell)) | (up ? kRose : kFell));
            low_luminance_[i] = high_luminance_[i] = luminance;
        } else {
            low_luminance_[i] = std::min(low_luminance_[i], luminance);
            high_luminance_[i] = std::max(high_luminance_[i], luminance);
        }
        const bool red_change = red_up || red_down;
        if (red_change) {
            next = static_cast<std::uint8_t>((next & ~(kRedRose | kRedFell)) |
                                             (red_up ? kRedRose : kRedFell));
        }
        // On a red transition both red extremes reset to the sample; otherwise only an extreme the
        // sample passes moves, and each moved extreme records whether its new sample was
        // saturated.
        if (red_change || red < low_red_[i]) {
            low_red_[i] = red;
            next = static_cast<std::uint8_t>((next & ~kLowSaturated) |
                                             (saturated ? kLowSaturated : 0));
        }
        if (red_change || red > high_red_[i]) {
            high_red_[i] = red;
            next = static_cast<std::uint8_t>((next & ~kHighSaturated) |
                                             (saturated ? kHighSaturated : 0));
        }
        state_[i] = next;
    }
    // One for a luminance transition and one for a red transition; a pixel can add to both.
    return {up || down ? 1u : 0u, red_up || red_down ? 1u : 0u};
}

#if defined(__SSE2__)
namespace {

// Comparison masks are all ones or all zeros per lane, so AND/ANDNOT keeps one source per lane
// without branches.
__m128 select(__m128 mask, __m128 if_set, __m128 otherwise) {
    return _mm_or_ps(_mm_and_ps(mask, if_set), _mm_andnot_ps(mask, otherwise));
}

__m128i select(__m128 mask, __m128i if_set, __m128i otherwise) {
    const __m128i m = _mm_castps_si128(mask);
    return _mm_or_si128(_mm_and_si128(m, if_set), _mm_andnot_si128(m, otherwise));
}

// Bit n of the result is lane n's sign bit, set exactly when lane n of a comparison mask is set.
int bits(__m128 mask) {
    return _mm_movemask_ps(mask);
}

// Four bytes widened to four 32-bit lanes.
__m128i widen(const std::uint8_t* bytes) {
    std::int32_t four;
    std::memcpy(&four, bytes, sizeof four);
    const __m128i zero = _mm_setzero_si128();
    // Zero-extends each byte to 16 and then 32 bits, so byte b becomes lane value b.
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
}

// Four 32-bit lanes (each under 128) narrowed to four bytes.
void narrow(__m128i lanes, std::uint8_t* bytes) {
    // Signed saturation to 16 bits, then unsigned to 8, leaves values under 128 unchanged; state
    // bytes use bits up to 32, so they stay under 64.
    const __m128i words = _mm_packs_epi32(lanes, lanes);
    const std::int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(bytes, &four, sizeof four);
}

// Lanes in which `lanes` has bit `bit` set.
__m128 has(__m128i lanes, std::uint8_t bit) {
    const __m128i b = _mm_set1_epi32(bit);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(lanes, b), b));
}

// Set lanes of a four-lane mask.
constexpr std::uint8_t kLanesSet[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

}  // namespace
#endif

// With count 10, pixels first to first + 7 go through the four-wide loop and the last two through
// step_one().
FlashCounts FlashPixels::step(const FlashSampleRun& samples, std::size_t first, std::size_t count,
                              bool take_in, std::uint8_t* marks) {
    FlashCounts counts;
    std::size_t i = first;
    const std::size_t end = first + count;
#if defined(__SSE2__)
    const __m128 step = _mm_set1_ps(kFlashStep), dark = _mm_set1_ps(kFlashDarkLimit);
    const __m128 red_step = _mm_set1_ps(kRedStep);
    for (; i + 4 <= end; i += 4) {
        const std::size_t k = i - first;
        const __m128i state = widen(&state_[i]);
        const __m128 luminance = _mm_loadu_ps(&samples.luminance[k]);
        const __m128 low = _mm_loadu_ps(&low_luminance_[i]);
        const __m128 high = _mm_loadu_ps(&high_luminance_[i]);
        // A comparison failing in a lane gives zero there, and ANDNOT clears lanes whose last
        // direction was already a rise.
        const __m128 up = _mm_andnot_ps(
            has(state, kRose),
            _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(luminance, low), step), _mm_cmplt_ps(low, dark)));
        // ORing `up` into the excluded lanes keeps a lane from being both up and down, as in
        // step_one().
        const __m128 down =
            _mm_andnot_ps(_mm_or_ps(up, has(state, kFell)),
                          _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(high, luminance), step),
                                     _mm_cmplt_ps(luminance, dark)));
        const __m128 general = _mm_or_ps(up, down);

        const __m128 red = _mm_loadu_ps(&samples.red[k]);
        const __m128i saturated_bits = widen(&samples.saturated[k]);
        const __m128 saturated = has(saturated_bits, 1);
        const __m128 low_red = _mm_loadu_ps(&low_red_[i]);
        const __m128 high_red = _mm_loadu_ps(&high_red_[i]);
        const __m128 red_up = _mm_andnot_ps(
            has(state, kRedRose), _mm_and_ps(_mm_cmpgt_ps(_mm_sub_ps(red, low_red), red_step),
                                             _mm_or_ps(saturated, has(state, kLowSaturated))));
        const __m128 red_down =
            _mm_andnot_ps(_mm_or_ps(red_up, has(state, kRedFell)),
                          _mm_and_ps(_mm_cmpgt_ps(_mm_sub_ps(high_red, red), red_step),
                                     _mm_or_ps(saturated, has(state, kHighSaturated))));
        const __m128 red_change = _mm_or_ps(red_up, red_down);

        const int general_bits = bits(general), red_bits = bits(red_change);
        // kLanesSet counts set lanes: a mask of 0b1011 (lanes 0, 1 and 3) adds 3.
        counts.general += kLanesSet[general_bits];
        counts.red += kLanesSet[red_bits];
        if (marks != nullptr) {
            const int up_bits = bits(up), down_bits = bits(down);
            const int red_up_bits = bits(red_up), red_down_bits = bits(red_down);
            for (int lane = 0; lane < 4; ++lane) {
                marks[k + static_cast<std::size_t>(lane)] = static_cast<std::uint8_t>(
                    (up_bits >> lane & 1) * kGeneralUp | (down_bits >> lane & 1) * kGeneralDown |
                    (red_up_bits >> lane & 1) * kRedUp | (red_down_bits >> lane & 1) * kRedDown);
            }
        }
        // Lanes whose sample lies beyond a stored extreme would widen it even without a
        // transition.
        const __m128 outside =
            _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(luminance, low), _mm_cmpgt_ps(luminance, high)),
                      _mm_or_ps(_mm_cmplt_ps(red, low_red), _mm_cmpgt_ps(red, high_red)));
        // Skipping the stores leaves the history exactly as step_one() would, since every field
        // would be written back unchanged.
        if (!take_in || (general_bits == 0 && red_bits == 0 && bits(outside) == 0)) {
            continue;  // nothing to take in: the samples lie within every extreme
        }
        _mm_storeu_ps(&low_luminance_[i], select(general, luminance, _mm_min_ps(low, luminance)));
        _mm_storeu_ps(&high_luminance_[i], select(general, luminance, _mm_max_ps(high, luminance)));
        const __m128 lower = _mm_or_ps(red_change, _mm_cmplt_ps(red, low_red));
        const __m128 higher = _mm_or_ps(red_change, _mm_cmpgt_ps(red, high_red));
        _mm_storeu_ps(&low_red_[i], select(lower, red, low_red));
        _mm_storeu_ps(&high_red_[i], select(higher, red, high_red));
        const __m128i rose_fell = _mm_set1_epi32(kRose | kFell);
        const __m128i red_rose_fell = _mm_set1_epi32(kRedRose | kRedFell);
        // Direction bits are replaced in lanes with a transition and kept from the old state
        // elsewhere; the red bits follow below in the same way.
        const __m128i general_state =
            select(general, select(up, _mm_set1_epi32(kRose), _mm_set1_epi32(kFell)),
                   _mm_and_si128(state, rose_fell));
        const __m128i red_state =
            select(red_change, select(red_up, _mm_set1_epi32(kRedRose), _mm_set1_epi32(kRedFell)),
                   _mm_and_si128(state, red_rose_fell));
        // A saturated lane is all ones, so ANDing with a bit gives that bit or 0; it is taken only
        // in lanes whose red extreme moved.
        const __m128i saturated_state = _mm_castps_si128(saturated);
        const __m128i low_saturated =
            select(lower, _mm_and_si128(saturated_state, _mm_set1_epi32(kLowSaturated)),
                   _mm_and_si128(state, _mm_set1_epi32(kLowSaturated)));
        const __m128i high_saturated =
            select(higher, _mm_and_si128(saturated_state, _mm_set1_epi32(kHighSaturated)),
                   _mm_and_si128(state, _mm_set1_epi32(kHighSaturated)));
        // The four parts use disjoint bits, so their OR is the whole new state byte.
        narrow(_mm_or_si128(_mm_or_si128(general_state, red_state),
                            _mm_or_si128(low_saturated, high_saturated)),
               &state_[i]);
    }
#endif
    // Finishes the pixels after the last group of four, or all of them without SSE2, with each
    // mark at offset i - first.
    for (; i < end; ++i) {
        const FlashCounts one =
            step_one(samples, first, i, take_in, marks != nullptr ? &marks[i - first] : nullptr);
        counts.general += one.general;
        counts.red += one.red;
    }
    return counts;
}

}  // namespace host
