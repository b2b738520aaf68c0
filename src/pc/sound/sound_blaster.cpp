#include "pc/sound/sound_blaster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "pc/machine/clock.h"
#include "pc/machine/dma.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/pic.h"
#include "pc/machine/port_bus.h"

namespace pc {

namespace {

// Port offsets from the base.
constexpr std::uint16_t kMixerIndex = 0x4, kMixerData = 0x5, kReset = 0x6, kReadData = 0xA,
                        kWrite = 0xC, kReadStatus = 0xE, kAck16 = 0xF;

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

bool parse_number(const std::string& digits, int base, long max, long& out) {
    if (digits.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, base);
    if (*end != '\0' || value < 0 || value > max)
        return false;
    out = value;
    return true;
}

}  // namespace

std::string blaster_text(const SoundBlasterConfig& config) {
    using Model = SoundBlasterConfig::Model;
    char text[48];
    const int type = config.model == Model::sb16    ? 6
                     : config.model == Model::sbpro ? 4
                     : config.model == Model::sb2   ? 3
                                                    : 1;
    if (config.model == Model::sb16) {
        std::snprintf(text, sizeof text, "A%X I%d D%d H%d T%d", config.port, config.irq,
                      config.dma8, config.dma16, type);
    } else {
        std::snprintf(text, sizeof text, "A%X I%d D%d T%d", config.port, config.irq, config.dma8,
                      type);
    }
    return text;
}

bool parse_card_model(const std::string& text, SoundBlasterConfig& config) {
    using Model = SoundBlasterConfig::Model;
    static constexpr struct {
        const char* name;
        Model model;
    } kModels[] = {{"sb16", Model::sb16},
                   {"sbpro", Model::sbpro},
                   {"sb2", Model::sb2},
                   {"sb1", Model::sb1},
                   {"none", Model::none}};
    for (const auto& entry : kModels) {
        if (text == entry.name) {
            config.model = entry.model;
            return true;
        }
    }
    return false;
}

bool parse_sb_resources(const std::string& text, SoundBlasterConfig& config) {
    SoundBlasterConfig result = config;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        const std::string token = text.substr(pos, comma - pos);
        pos = comma + 1;
        if (token.empty())
            return false;
        const std::string digits = token.substr(1);
        long value = 0;
        switch (std::toupper(static_cast<unsigned char>(token[0]))) {
            case 'A':
                if (!parse_number(digits, 16, 0xFFF0, value))
                    return false;
                result.port = static_cast<std::uint16_t>(value);
                break;
            case 'I':
                if (!parse_number(digits, 10, 15, value))
                    return false;
                result.irq = static_cast<int>(value);
                break;
            case 'D':
                if (!parse_number(digits, 10, 3, value))
                    return false;
                result.dma8 = static_cast<int>(value);
                break;
            case 'H':
                if (!parse_number(digits, 10, 7, value) || value == 4)
                    return false;
                result.dma16 = static_cast<int>(value);
                break;
            default:
                return false;
        }
    }
    config = result;
    return true;
}

bool check_sb_resources(const SoundBlasterConfig& config, std::string& error) {
    using Model = SoundBlasterConfig::Model;
    if (config.model == Model::none)
        return true;
    const bool oldest = config.model == Model::sb1 || config.model == Model::sb2;
    // The 8-bit cards have no IRQ 10; the SB Pro and SB16 no IRQ 3.
    const std::vector<int> irqs =
        oldest ? std::vector<int>{2, 3, 5, 7} : std::vector<int>{2, 5, 7, 10};
    const auto offered = [](const std::vector<int>& list, int value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    char refused[16] = "";
    if (config.port < 0x210 || config.port > 0x280 || (config.port & 0x0F) != 0) {
        std::snprintf(refused, sizeof refused, "A%X", config.port);
    } else if (!offered(irqs, config.irq)) {
        std::snprintf(refused, sizeof refused, "I%d", config.irq);
    } else if (!offered({0, 1, 3}, config.dma8)) {
        std::snprintf(refused, sizeof refused, "D%d", config.dma8);
    } else if (config.model == Model::sb16 && !offered({5, 6, 7}, config.dma16)) {
        std::snprintf(refused, sizeof refused, "H%d", config.dma16);
    } else {
        return true;
    }
    static constexpr const char* kNames[] = {"none", "sb1", "sb2", "sbpro", "sb16"};
    error = std::string(refused) + " is not a setting the " +
            kNames[static_cast<int>(config.model)] +
            " offers: ports A210 to A280 in steps of 10, IRQ " +
            (oldest ? "I2, I3, I5 or I7" : "I2, I5, I7 or I10") + ", DMA D0, D1 or D3" +
            (config.model == Model::sb16 ? ", 16-bit DMA H5, H6 or H7" : "");
    return false;
}

SoundBlasterParts attach_sound_blaster_parts(Machine& machine, const SoundBlasterConfig& config) {
    SoundBlasterParts parts;
    auto dma = std::make_unique<Dma8237>(machine.memory());
    parts.dma = dma.get();
    machine.ports().map(0x00, 0x0F, parts.dma);
    machine.ports().map(Dma8237::kPagePortFirst, Dma8237::kPagePortLast, parts.dma);
    machine.ports().map(Dma8237::kHighFirst, Dma8237::kHighLast, parts.dma);
    machine.add_device(std::move(dma));
    if (config.model != SoundBlasterConfig::Model::none) {
        auto card = std::make_unique<SoundBlaster>(machine, config, *parts.dma);
        parts.card = card.get();
        machine.ports().map(config.port, static_cast<std::uint16_t>(config.port + 0xF), parts.card);
        machine.add_device(std::move(card));
        machine.analogue_inputs().speaker_mixer = parts.card;
        // What the card's installation puts in AUTOEXEC.BAT, unless the environment has one.
        if (machine.dos().getenv("BLASTER") == nullptr) {
            machine.dos().setenv("BLASTER", blaster_text(config));
        }
    }
    return parts;
}

void attach_sound_blaster(Machine& machine, const SoundBlasterConfig& config) {
    attach_sound_blaster_parts(machine, config);
}

SoundBlaster::SoundBlaster(Machine& machine, const SoundBlasterConfig& config, Dma8237& dma)
    : machine_(machine), config_(config), dma_(dma) {
    using Model = SoundBlasterConfig::Model;
    switch (config.model) {
        case Model::sb1:
            version_ = 0x0105;
            break;
        case Model::sb2:
            version_ = 0x0201;
            break;
        case Model::sbpro:
            version_ = 0x0302;
            break;
        case Model::sb16:
            version_ = 0x0405;
            break;
        case Model::none:
            version_ = 0;
            break;
    }
    mixer_reset();
}

Nanoseconds SoundBlaster::now() const {
    return machine_.clock().now();
}

bool SoundBlaster::has_mixer() const {
    return version_ >= 0x0300;
}

// ---------------------------------------------------------------------------------------
// Ports

std::uint8_t SoundBlaster::read(std::uint16_t port) {
    switch (static_cast<std::uint16_t>(port - config_.port)) {
        case kMixerData:
            return has_mixer() ? mixer_read(mixer_index_) : 0xFF;
        case kReadData:
            if (!read_queue_.empty()) {
                last_read_ = read_queue_.front();
                read_queue_.pop_front();
            }
            return last_read_;
        case kWrite:
            // The DSP reports busy for a moment after each byte it is given.
            if (busy_reads_ > 0) {
                --busy_reads_;
                return 0xFF;
            }
            return 0x7F;
        case kReadStatus:
            irq8_pending_ = false;
            return read_queue_.empty() ? 0x7F : 0xFF;
        case kAck16:
            if (version_ >= 0x0400)
                irq16_pending_ = false;
            return 0xFF;
        default:
            return 0xFF;
    }
}

void SoundBlaster::write(std::uint16_t port, std::uint8_t value) {
    switch (static_cast<std::uint16_t>(port - config_.port)) {
        case kMixerIndex:
            mixer_index_ = value;
            break;
        case kMixerData:
            if (has_mixer())
                mixer_write(mixer_index_, value);
            break;
        case kReset:
            if (value & 1) {
                reset_line_ = true;
            } else if (reset_line_) {
                reset_line_ = false;
                dsp_reset();
            }
            break;
        case kWrite:
            if (log_on_)
                log_.push_back(value);
            busy_reads_ = 1;
            dsp_command(value);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// DSP

void SoundBlaster::dsp_reset() {
    run_to(now(), 1);
    transfer_ = Transfer{};
    session_ = false;
    speaker_on_ = false;
    stereo_mode_ = false;
    parameters_needed_ = 0;
    parameters_have_ = 0;
    irq8_pending_ = irq16_pending_ = false;
    read_queue_.clear();
    read_queue_.push_back(0xAA);
}

int SoundBlaster::parameter_count(std::uint8_t command) const {
    const int major = version_ >> 8;
    if (command == 0xE1 && !config_.reports_version)
        return -1;
    if (command >= 0xB0 && command <= 0xCF)
        return major >= 4 ? 3 : -1;
    switch (command) {
        case 0x24:
            return 2;
        case 0x40:
            return 1;
        case 0x41:
        case 0x42:
            return major >= 4 ? 2 : -1;
        case 0x48:
            return major >= 2 ? 2 : -1;
        case 0x2C:
        case 0x98:
        case 0x99:
            return major >= 2 ? 0 : -1;
        case 0xA0:
        case 0xA8:
            return major == 3 ? 0 : -1;
        case 0xD0:
        case 0xD1:
        case 0xD3:
        case 0xD4:
        case 0xD8:
        case 0xE1:
        case 0xF2:
            return 0;
        case 0xD5:
        case 0xD6:
        case 0xD9:
        case 0xF3:
            return major >= 4 ? 0 : -1;
        case 0xDA:
            return major >= 2 ? 0 : -1;
        default:
            return -1;
    }
}

void SoundBlaster::dsp_command(std::uint8_t value) {
    if (parameters_needed_ > parameters_have_) {
        parameters_[parameters_have_++] = value;
        if (parameters_have_ == parameters_needed_)
            run_command();
        return;
    }
    const int count = parameter_count(value);
    if (count < 0)
        return;  // a command this DSP version does not know
    command_ = value;
    parameters_needed_ = count;
    parameters_have_ = 0;
    if (count == 0)
        run_command();
}

void SoundBlaster::run_command() {
    parameters_needed_ = parameters_have_ = 0;
    const std::uint8_t* p = parameters_;
    const std::uint32_t word_lo_hi = (p[0] | (p[1] << 8)) + 1u;
    const int stereo_pro = (version_ >> 8) == 3 && stereo_mode_ ? 2 : 1;
    switch (command_) {
        case 0x24:  // 8-bit single-cycle input, length - 1 follows
            start_input(word_lo_hi, false, false, stereo_pro, false, false);
            break;
        case 0x2C:  // 8-bit auto-initialised input of the block size
            start_input(block_size_, true, false, stereo_pro, false, false);
            break;
        case 0x99:  // high-speed 8-bit single-cycle input of the block size
            start_input(block_size_, false, false, stereo_pro, false, false);
            break;
        case 0x98:
            start_input(block_size_, true, false, stereo_pro, false, false);
            break;
        case 0x40:
            time_constant_ = p[0];
            exact_rate_ = 0;
            break;
        case 0x41:
        case 0x42:
            exact_rate_ = static_cast<std::uint32_t>((p[0] << 8) | p[1]);
            if (exact_rate_ == 0)
                exact_rate_ = 1;
            break;
        case 0x48:
            block_size_ = word_lo_hi;
            break;
        case 0xA0:
            stereo_mode_ = false;
            break;
        case 0xA8:
            stereo_mode_ = true;
            break;
        case 0xD0:
        case 0xD5:
            halt_input();
            break;
        case 0xD4:
        case 0xD6:
            continue_input();
            break;
        case 0xD9:
        case 0xDA:
            transfer_.exit_after_block = true;
            break;
        case 0xD1:
            speaker_on_ = true;
            break;
        case 0xD3:
            speaker_on_ = false;
            break;
        case 0xD8:
            read_queue_.push_back(speaker_on_ ? 0xFF : 0x00);
            break;
        case 0xE1:
            read_queue_.push_back(static_cast<std::uint8_t>(version_ >> 8));
            read_queue_.push_back(static_cast<std::uint8_t>(version_ & 0xFF));
            break;
        case 0xF2:
            raise_irq(false);
            break;
        case 0xF3:
            raise_irq(true);
            break;
        default:
            if (command_ >= 0xB0 && command_ <= 0xCF) {
                // SB16 transfer: bit 3 input, bit 2 auto-initialise; mode byte bit 5 stereo,
                // bit 4 signed; then length - 1 in samples. Output is not modelled.
                if (command_ & 0x08) {
                    const std::uint32_t length = (p[1] | (p[2] << 8)) + 1u;
                    start_input(length, (command_ & 0x04) != 0, command_ < 0xC0,
                                (p[0] & 0x20) ? 2 : 1, (p[0] & 0x10) != 0, true);
                }
            }
            break;
    }
}

void SoundBlaster::start_input(std::uint32_t length, bool auto_init, bool sixteen, int channels,
                               bool is_signed, bool sb16_command) {
    const Nanoseconds t = now();
    run_to(t, 1);
    Transfer next;
    next.active = true;
    next.auto_init = auto_init;
    next.sixteen = sixteen;
    next.channels = channels;
    next.is_signed = is_signed;
    next.length = length;
    next.block_start = t;
    if (exact_rate_ != 0) {
        next.rate_num = std::uint64_t{exact_rate_} * static_cast<std::uint64_t>(channels);
        next.rate_den = 1;
    } else {
        // The SB16 turns a time constant into the same sample rate that 41h sets: frames per
        // second for its own commands. The older commands take it as bytes per second, so
        // SB Pro stereo runs at half the rate per channel.
        next.rate_num = 1'000'000u * (sb16_command ? static_cast<std::uint64_t>(channels) : 1u);
        next.rate_den = 256u - time_constant_;
    }
    const bool was_gap = session_ && !transfer_.active;
    transfer_ = next;
    if (was_gap && t > gap_start_)
        discard_input(t - gap_start_);
    session_ = true;
    stage_.clear();
    stage_pos_ = 0;
}

void SoundBlaster::halt_input() {
    if (!transfer_.active || transfer_.paused)
        return;
    run_to(now(), 1);
    transfer_.paused = true;
}

void SoundBlaster::continue_input() {
    if (!transfer_.active || !transfer_.paused)
        return;
    transfer_.paused = false;
    const Nanoseconds t = now();
    const Nanoseconds elapsed = unit_time(transfer_.done);
    transfer_.block_start = t > elapsed ? t - elapsed : 0;
}

double SoundBlaster::unit_rate() const {
    return transfer_.rate_den == 0
               ? 0.0
               : static_cast<double>(transfer_.rate_num) / static_cast<double>(transfer_.rate_den);
}

std::uint32_t SoundBlaster::frame_rate() const {
    const std::uint64_t per_frame =
        transfer_.rate_den * static_cast<std::uint64_t>(transfer_.channels);
    return static_cast<std::uint32_t>((transfer_.rate_num + per_frame / 2) / per_frame);
}

Nanoseconds SoundBlaster::unit_time(std::uint64_t units) const {
    return units * transfer_.rate_den * kSecond / transfer_.rate_num;
}

Nanoseconds SoundBlaster::next_event() const {
    if (!transfer_.active || transfer_.paused || transfer_.waiting_dma)
        return kNever;
    return transfer_.block_start + unit_time(transfer_.length);
}

int SoundBlaster::dma_channel() const {
    return transfer_.sixteen ? config_.dma16 : config_.dma8;
}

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

// ---------------------------------------------------------------------------------------
// Mixer

void SoundBlaster::mixer_reset() {
    std::fill(std::begin(mixer_), std::end(mixer_), 0);
    if (version_ >= 0x0400) {
        // The inputs start audible so that recording works before any level is set.
        for (int reg : {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A}) {
            mixer_[reg] = 0xC0;
        }
        mixer_[0x3C] = 0x1F;
        mixer_[0x3D] = 0x15;
        mixer_[0x3E] = 0x0B;
        mixer_[0x44] = mixer_[0x45] = mixer_[0x46] = mixer_[0x47] = 0x80;
    } else if (version_ >= 0x0300) {
        for (int reg : {0x04, 0x22, 0x26, 0x28, 0x2E})
            mixer_[reg] = 0x99;
        mixer_[0x0A] = 0x05;
    }
}

std::uint8_t SoundBlaster::mixer_read(std::uint8_t index) const {
    if (version_ >= 0x0400) {
        switch (index) {
            case 0x80:
                return config_.irq == 2 || config_.irq == 9 ? 1
                       : config_.irq == 5                   ? 2
                       : config_.irq == 7                   ? 4
                       : config_.irq == 10                  ? 8
                                                            : 0;
            case 0x81:
                return static_cast<std::uint8_t>((1 << config_.dma8) |
                                                 (config_.dma16 >= 5 ? 1 << config_.dma16 : 0));
            case 0x82:
                return static_cast<std::uint8_t>((irq8_pending_ ? 1 : 0) |
                                                 (irq16_pending_ ? 2 : 0));
            default:
                break;
        }
    }
    return mixer_[index];
}

void SoundBlaster::mixer_write(std::uint8_t index, std::uint8_t value) {
    if (index == 0x00) {
        mixer_reset();
        return;
    }
    mixer_[index] = value;
    if (version_ < 0x0400)
        return;
    // The SB16 keeps the SB Pro registers as views of its own pairs.
    static constexpr struct {
        std::uint8_t pro, left;
    } kPairs[] = {{0x04, 0x32}, {0x22, 0x30}, {0x26, 0x34}, {0x28, 0x36}, {0x2E, 0x38}};
    for (const auto& pair : kPairs) {
        if (index == pair.pro) {
            mixer_[pair.left] = static_cast<std::uint8_t>((value & 0xF0) | 0x08);
            mixer_[pair.left + 1] = static_cast<std::uint8_t>((value << 4) | 0x08);
        } else if (index == pair.left || index == pair.left + 1) {
            mixer_[pair.pro] = static_cast<std::uint8_t>((mixer_[pair.left] & 0xF0) |
                                                         (mixer_[pair.left + 1] >> 4));
        }
    }
    if (index == 0x0A)
        mixer_[0x3A] = static_cast<std::uint8_t>((value & 0x07) << 5);
    if (index == 0x3A)
        mixer_[0x0A] = static_cast<std::uint8_t>(value >> 5);
}

}  // namespace pc
