// The DMA transfer side: the DSP's input produced unit by unit into the DMA channel at the
// card's rate, with the interrupt at the end of each block, from the analogue inputs
// mixed as the mixer routes them.

#include "pc/sound/sound_blaster.h"

#include <algorithm>
#include <cmath>

#include "pc/machine/dma.h"
#include "pc/machine/machine.h"
#include "pc/machine/pic.h"

namespace pc {

namespace {

// Longest stretch of input thrown away when single-cycle input is re-armed late.
constexpr std::uint64_t kMaxLostFrames = 1 << 16;
// Frames generated at one go.
constexpr std::size_t kStageFrames = 1024;
// Samples the DSP gathers before a DMA transfer.
constexpr std::uint32_t kDmaBurstUnits = 16;

std::uint8_t to_unsigned8(float value) {
    const float scaled = std::nearbyint(value * 127.0f) + 128.0f;
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

std::uint16_t to_unsigned16(float value) {
    const float scaled = std::nearbyint(value * 32767.0f) + 32768.0f;
    return static_cast<std::uint16_t>(std::clamp(scaled, 0.0f, 65535.0f));
}

}  // namespace

void SoundBlaster::advance_to(Nanoseconds t) {
    run_to(t, kDmaBurstUnits);
}

void SoundBlaster::run_to(Nanoseconds t, std::uint32_t burst) {
    while (transfer_.active && !transfer_.paused) {
        if (transfer_.waiting_dma) {
            if (!dma_.acknowledges(dma_channel()))
                break;
            // The channel answers again: the DSP carries on from where it stopped, now.
            transfer_.waiting_dma = false;
            const Nanoseconds elapsed = unit_time(transfer_.done);
            transfer_.block_start = t > elapsed ? t - elapsed : 0;
        }
        const Nanoseconds end = transfer_.block_start + unit_time(transfer_.length);
        std::uint32_t due = transfer_.length;
        if (t < end) {
            const Nanoseconds elapsed = t > transfer_.block_start ? t - transfer_.block_start : 0;
            due = static_cast<std::uint32_t>(elapsed * transfer_.rate_num /
                                             (transfer_.rate_den * kSecond));
            due = std::min(due, transfer_.length);
        }
        if (due > transfer_.done && (due == transfer_.length || due - transfer_.done >= burst))
            produce(due - transfer_.done);
        if (transfer_.waiting_dma || t < end)
            break;
        end_block(end);
    }
}

void SoundBlaster::end_block(Nanoseconds end) {
    raise_irq(transfer_.sixteen);
    if (transfer_.auto_init && !transfer_.exit_after_block) {
        transfer_.block_start = end;
        transfer_.done = 0;
        return;
    }
    transfer_.active = false;
    gap_start_ = end;
}

void SoundBlaster::raise_irq(bool sixteen) {
    (sixteen ? irq16_pending_ : irq8_pending_) = true;
    machine_.pic().raise(irq_line());
}

// Hands `units` more units of the running block to the DMA channel. A channel that does
// not acknowledge (masked, or another channel programmed) leaves the DSP waiting with the
// rest: the block does not end and no interrupt comes until the channel answers.
void SoundBlaster::produce(std::uint32_t units) {
    const int unit_bytes = transfer_.sixteen ? 2 : 1;
    while (units > 0) {
        if (stage_pos_ >= stage_.size()) {
            const std::size_t frames = std::min<std::size_t>(
                kStageFrames, (units + transfer_.channels - 1) / transfer_.channels);
            generate_frames(frames);
        }
        const std::size_t available = (stage_.size() - stage_pos_) / unit_bytes;
        const std::uint32_t take =
            static_cast<std::uint32_t>(std::min<std::size_t>(units, available));
        const std::uint8_t* bytes = stage_.data() + stage_pos_;
        std::size_t taken = 0;
        if (!transfer_.sixteen) {
            taken = dma_.transfer_to_memory(config_.dma8, bytes, take);
        } else if (config_.dma16 >= 5) {
            std::uint16_t words[kStageFrames * 2];
            for (std::uint32_t i = 0; i < take; ++i) {
                words[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            }
            taken = dma_.transfer_words_to_memory(config_.dma16, words, take);
        } else {  // 16-bit samples over an 8-bit channel, low byte first
            taken = dma_.transfer_to_memory(config_.dma16, bytes, std::size_t{take} * 2) / 2;
        }
        stage_pos_ += taken * unit_bytes;
        transfer_.done += static_cast<std::uint32_t>(taken);
        units -= static_cast<std::uint32_t>(taken);
        if (taken < take) {
            transfer_.waiting_dma = true;
            return;
        }
    }
}

void SoundBlaster::generate_frames(std::size_t frames) {
    mix_.resize(frames * 2);
    mix_inputs(mix_.data(), frames, frame_rate());
    // The staged frames start where the transfer stands: unit `done` of the block.
    if (SampleTap* tap = machine_.analogue_inputs().tap) {
        tap->sampled(transfer_.block_start + unit_time(transfer_.done), mix_.data(), frames,
                     frame_rate());
    }
    const int channels = transfer_.channels;
    stage_.resize(frames * static_cast<std::size_t>(channels) * (transfer_.sixteen ? 2 : 1));
    stage_pos_ = 0;
    std::uint8_t* out = stage_.data();
    for (std::size_t f = 0; f < frames; ++f) {
        const float left = mix_[2 * f], right = mix_[2 * f + 1];
        const float values[2] = {channels == 2 ? left : 0.5f * (left + right), right};
        for (int c = 0; c < channels; ++c) {
            if (transfer_.sixteen) {
                std::uint16_t v = to_unsigned16(values[c]);
                if (transfer_.is_signed)
                    v ^= 0x8000;
                *out++ = static_cast<std::uint8_t>(v & 0xFF);
                *out++ = static_cast<std::uint8_t>(v >> 8);
            } else {
                std::uint8_t v = to_unsigned8(values[c]);
                if (transfer_.is_signed)
                    v ^= 0x80;
                *out++ = v;
            }
        }
    }
}

// The analogue side: reads the CD, line and microphone sources (every source present moves
// on, whatever the routing, so each keeps running with the card's time; one the mixer
// mutes is skipped) and mixes what the mixer routes to the two ADC channels.
void SoundBlaster::mix_inputs(float* stereo, std::size_t frames, std::uint32_t rate) {
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    AnalogueInputs& inputs = machine_.analogue_inputs();
    scratch_.resize(frames * 6);
    float* line = scratch_.data();
    float* mic = scratch_.data() + 2 * frames;
    float* cd = scratch_.data() + 4 * frames;
    std::fill(scratch_.begin(), scratch_.end(), 0.0f);

    // Gains of each input's left and right into the left and right ADC.
    float line_l[2] = {0, 0}, line_r[2] = {0, 0}, cd_l[2] = {0, 0}, cd_r[2] = {0, 0},
          mic_g[2] = {0, 0};
    const int major = version_ >> 8;
    if (major < 3) {  // no mixer: the microphone jack is the only input the converter hears
        mic_g[0] = mic_g[1] = 1.0f;
    } else if (major == 3) {
        const int select = (mixer_[0x0C] >> 1) & 3;
        if (select == 3) {
            line_l[0] = static_cast<float>(mixer_[0x2E] >> 4) / 15.0f;
            line_r[1] = static_cast<float>(mixer_[0x2E] & 0x0F) / 15.0f;
        } else if (select == 1) {
            cd_l[0] = static_cast<float>(mixer_[0x28] >> 4) / 15.0f;
            cd_r[1] = static_cast<float>(mixer_[0x28] & 0x0F) / 15.0f;
        } else {
            mic_g[0] = mic_g[1] = static_cast<float>(mixer_[0x0A] & 0x07) / 7.0f;
        }
    } else {
        auto volume = [&](int reg) { return static_cast<float>(mixer_[reg] >> 3) / 31.0f; };
        for (int side = 0; side < 2; ++side) {
            const std::uint8_t switches = mixer_[0x3D + side];
            const float gain = static_cast<float>(1 << (mixer_[0x3F + side] >> 6));
            if (switches & 0x10)
                line_l[side] = volume(0x38) * gain;
            if (switches & 0x08)
                line_r[side] = volume(0x39) * gain;
            if (switches & 0x04)
                cd_l[side] = volume(0x36) * gain;
            if (switches & 0x02)
                cd_r[side] = volume(0x37) * gain;
            if (switches & 0x01)
                mic_g[side] = volume(0x3A) * gain;
        }
    }
    const auto take = [&](AnalogueSource* source, float* into, bool heard) {
        if (source == nullptr || rate == 0)
            return;
        if (heard) {
            source->read(into, frames, rate);
        } else {
            source->skip(into, frames, rate);
            std::fill(into, into + 2 * frames, 0.0f);
        }
    };
    const auto heard = [](const float(&gains)[2]) { return gains[0] != 0.0f || gains[1] != 0.0f; };
    take(inputs.line, line, heard(line_l) || heard(line_r));
    take(inputs.mic, mic, heard(mic_g));
    take(inputs.cd, cd, heard(cd_l) || heard(cd_r));
    for (std::size_t f = 0; f < frames; ++f) {
        const float ll = line[2 * f], lr = line[2 * f + 1];
        const float cl = cd[2 * f], cr = cd[2 * f + 1];
        const float m = 0.5f * (mic[2 * f] + mic[2 * f + 1]);
        for (int side = 0; side < 2; ++side) {
            const float v = ll * line_l[side] + lr * line_r[side] + cl * cd_l[side] +
                            cr * cd_r[side] + m * mic_g[side];
            stereo[2 * f + side] = std::clamp(v, -1.0f, 1.0f);
        }
    }
}

void SoundBlaster::cd_speaker_gains(float& left, float& right) const {
    const int major = version_ >> 8;
    if (major < 3) {  // no mixer: the CD audio reaches the speakers unchanged
        left = right = 1.0f;
    } else if (major == 3) {
        auto nibbles = [&](int reg, float& l, float& r) {
            l = static_cast<float>(mixer_[reg] >> 4) / 15.0f;
            r = static_cast<float>(mixer_[reg] & 0x0F) / 15.0f;
        };
        float master_l, master_r, cd_l, cd_r;
        nibbles(0x22, master_l, master_r);
        nibbles(0x28, cd_l, cd_r);
        left = master_l * cd_l;
        right = master_r * cd_r;
    } else {
        auto volume = [&](int reg) { return static_cast<float>(mixer_[reg] >> 3) / 31.0f; };
        const std::uint8_t switches = mixer_[0x3C];
        left = (switches & 0x04) ? volume(0x30) * volume(0x36) : 0.0f;
        right = (switches & 0x02) ? volume(0x31) * volume(0x37) : 0.0f;
    }
}

// Single-cycle input re-armed late: the signal of the gap went by unrecorded.
void SoundBlaster::discard_input(Nanoseconds gap) {
    const std::uint32_t rate = frame_rate();
    std::uint64_t frames = gap * rate / kSecond;
    frames = std::min(frames, kMaxLostFrames);
    std::vector<float> sink(std::min<std::uint64_t>(frames, kStageFrames) * 2);
    AnalogueInputs& inputs = machine_.analogue_inputs();
    while (frames > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(frames, kStageFrames));
        for (AnalogueSource* source : {inputs.line, inputs.mic, inputs.cd}) {
            if (source)
                source->skip(sink.data(), n, rate);
        }
        frames -= n;
    }
}

}  // namespace pc
