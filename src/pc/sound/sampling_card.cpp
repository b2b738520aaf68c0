/*
 * Records a block of samples into physical memory at the pace of machine time. start_block fixes
 * the block's address, length, rate and channels. advance_to then works out how many bytes are due
 * from the time since start_ and hands that count to produce. produce mixes the analogue inputs
 * chunk by chunk, passes each chunk to the sample tap and stores it through the subclass's encode.
 * next_event is the moment the last frame is due, when the block ends.
 */
#include "pc/sound/sampling_card.h"

#include <algorithm>
#include <cmath>

#include "pc/sound/analogue.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "pc/dos/physical_memory.h"

namespace pc {

namespace {

// Caps frames per pass, so mix_ and scratch_ hold at most 2048 floats.
constexpr std::size_t kChunkFrames = 1024;

}  // namespace

std::uint8_t encode_signed8(float value) {
    // Rounds to nearest on a -127..127 scale, clamping values past full scale: 0.5 gives 64, and
    // -1.0 gives -127, stored as 0x81.
    const float scaled = std::clamp(std::nearbyint(value * 127.0f), -128.0f, 127.0f);
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(scaled));
}

std::uint8_t encode_unsigned8(float value) {
    // Flipping the sign bit centres the range on 128: 0.0 gives 0x80, -1.0 gives 0x01 and 1.0
    // gives 0xFF.
    return static_cast<std::uint8_t>(encode_signed8(value) ^ 0x80);
}

Nanoseconds SamplingCard::frame_time(std::uint64_t frames) const {
    // Called only for a started block, whose rate start_block has checked is non-zero.
    return frames * kSecond / rate_;
}

bool SamplingCard::start_block(std::uint32_t linear, std::uint32_t length, std::uint32_t rate,
                               bool stereo) {
    // Rejects an empty block, rate 0, or a block that does not fit; comparing with kSize - linear
    // avoids forming linear + length.
    if (length == 0 || rate == 0 || linear >= PhysicalMemory::kSize ||
        length > PhysicalMemory::kSize - linear) {
        return false;
    }
    // Stopping first brings any running block up to now before its fields are replaced.
    stop_block();
    running_ = true;
    linear_ = linear;
    length_ = length;
    done_ = 0;
    rate_ = rate;
    channels_ = stereo ? 2 : 1;
    start_ = machine_.clock().now();
    return true;
}

void SamplingCard::stop_block() {
    advance_to(machine_.clock().now());
    running_ = false;
}

Nanoseconds SamplingCard::next_event() const {
    if (!running_)
        return kNever;
    // A mono block of 721 bytes lasts 721 frames; a stereo one rounds up to 361.
    const std::uint64_t frames = (length_ + channels_ - 1) / channels_;
    return start_ + frame_time(frames);
}

void SamplingCard::advance_to(Nanoseconds now) {
    if (!running_)
        return;
    std::uint64_t due = length_;
    // Before the end, only whole elapsed frames are due: 10 ms at 44100 Hz stereo is 441 frames,
    // or 882 bytes. At or after the end, the whole block is due.
    if (now < next_event()) {  // within the block, so elapsed x rate stays below length x 1e9
        const Nanoseconds elapsed = now > start_ ? now - start_ : 0;
        due = std::min<std::uint64_t>(elapsed * rate_ / kSecond * channels_, length_);
    }
    if (due > done_)
        produce(static_cast<std::uint32_t>(due - done_));
    // The block ends once every byte is written.
    if (done_ == length_)
        running_ = false;
}

// Writes the next `bytes` bytes of the block (whole frames, or what is left of the block).
void SamplingCard::produce(std::uint32_t bytes) {
    std::uint8_t* const out = machine_.memory().at(linear_);
    while (bytes > 0) {
        const std::size_t frames =
            std::min<std::size_t>(kChunkFrames, (bytes + channels_ - 1) / channels_);
        mix_.resize(frames * 2);
        mix(mix_.data(), frames);
        if (SampleTap* tap = machine_.analogue_inputs().tap)
            tap->sampled(start_ + frame_time(done_ / channels_), mix_.data(), frames, rate_);
        for (std::size_t f = 0; f < frames && bytes > 0; ++f) {
            const float left = mix_[2 * f], right = mix_[2 * f + 1];
            // Mono stores the average of left and right. Stereo stores left, then right, and an
            // odd stereo length ends on a lone left byte.
            const float values[2] = {channels_ == 2 ? left : 0.5f * (left + right), right};
            for (int c = 0; c < channels_ && bytes > 0; ++c, --bytes)
                out[done_++] = encode(values[c]);
        }
    }
}

// Every connected input moves on, heard or not, so each keeps running with the card's time;
// a muted one is skipped.
void SamplingCard::mix(float* stereo, std::size_t frames) {
    const InputGains g = gains();
    AnalogueInputs& inputs = machine_.analogue_inputs();
    AnalogueSource* const sources[3] = {inputs.cd, inputs.line, inputs.mic};
    const float* const source_gains[3] = {g.cd, g.line, g.mic};
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    scratch_.resize(frames * 2);
    for (int s = 0; s < 3; ++s) {
        if (sources[s] == nullptr)
            continue;
        const float* gain = source_gains[s];
        // A source with both gains 0 is skipped rather than read.
        if (gain[0] == 0.0f && gain[1] == 0.0f) {
            sources[s]->skip(scratch_.data(), frames, rate_);
            continue;
        }
        sources[s]->read(scratch_.data(), frames, rate_);
        // The third source, the microphone, is mono: both sides become their average before the
        // gains apply.
        const bool mono = s == 2;
        for (std::size_t f = 0; f < frames; ++f) {
            float l = scratch_[2 * f], r = scratch_[2 * f + 1];
            if (mono)
                l = r = 0.5f * (l + r);
            stereo[2 * f] += l * gain[0];
            stereo[2 * f + 1] += r * gain[1];
        }
    }
    // Three summed sources can pass ±1, so each sample is clamped.
    for (std::size_t i = 0; i < 2 * frames; ++i)
        stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

}  // namespace pc
