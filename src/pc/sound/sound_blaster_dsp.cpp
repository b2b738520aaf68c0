// The DSP: reset, the command set with its parameters, and input transfers started,
// halted and continued at the programmed rate.

#include "pc/sound/sound_blaster.h"

namespace pc {

// Brings the running transfer up to now first, so samples due before the reset still reach DMA
// before the transfer is cleared. The time constant, exact rate, block size and mixer survive a
// reset. 0xAA is queued as the reset reply.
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

// Returns the number of parameter bytes the command takes, or -1 if this DSP ignores it. The major
// version is the high byte of version_. For example, 0x41 on an SB Pro (major 3) is -1.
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

// While a command still needs parameters, each byte is stored as the next one, and the command
// runs when the last arrives. A byte this version does not know is dropped, and the following byte
// is then read as a new command.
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
    // Reads a little-endian "length - 1": p0 = 0xFF, p1 = 0x07 gives 0x800. It is computed for
    // every command, but only those that take two such bytes use it.
    const std::uint32_t word_lo_hi = (p[0] | (p[1] << 8)) + 1u;
    // Only an SB Pro in stereo mode (after 0xA8) gives the older input commands two channels.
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
            // The rate arrives high byte first: 0xAC, 0x44 gives 44100. A zero is stored as 1,
            // because 0 means "use the time constant".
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
            // SB16 transfer commands run 0xB0 to 0xCF. Those below 0xC0 are 16-bit, and those
            // without bit 3 set are ignored.
            if (command_ >= 0xB0 && command_ <= 0xCF) {
                // SB16 transfer: bit 3 input, bit 2 auto-initialise; mode byte bit 5 stereo,
                // bit 4 signed; then length - 1 in samples. Output is not modelled.
                if (command_ & 0x08) {
                    // The length is low byte then high byte plus 1, counted in units.
                    const std::uint32_t length = (p[1] | (p[2] << 8)) + 1u;
                    start_input(length, (command_ & 0x04) != 0, command_ < 0xC0,
                                (p[0] & 0x20) ? 2 : 1, (p[0] & 0x10) != 0, true);
                }
            }
            break;
    }
}

// Completes the old transfer up to now, then replaces it. An exact rate r gives r × channels units
// per second. A time constant tc gives 1,000,000 / (256 − tc): for tc 211 that is 1,000,000/45,
// about 22222 per second.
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
    // A new transfer after an earlier one in this session, with none active, throws away the input
    // that arrived between gap_start_ and now.
    const bool was_gap = session_ && !transfer_.active;
    transfer_ = next;
    if (was_gap && t > gap_start_)
        discard_input(t - gap_start_);
    session_ = true;
    // Bytes staged for the replaced transfer are dropped so they never reach the new block.
    stage_.clear();
    stage_pos_ = 0;
}

// Does nothing unless a transfer is running. Units due up to now are delivered before pausing, so
// none are lost.
void SoundBlaster::halt_input() {
    if (!transfer_.active || transfer_.paused)
        return;
    run_to(now(), 1);
    transfer_.paused = true;
}

// Moves block_start back by the time the done units take, so timing resumes where the block stood.
// For example, 100 units at 100 per second start the block one second before now. The start is
// clamped at 0.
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

// Divides units per second by channels and rounds to the nearest frame. An SB Pro stereo transfer
// at tc 211 gives (1,000,000 + 45) / 90 = 11111 frames per second.
std::uint32_t SoundBlaster::frame_rate() const {
    const std::uint64_t per_frame =
        transfer_.rate_den * static_cast<std::uint64_t>(transfer_.channels);
    return static_cast<std::uint32_t>((transfer_.rate_num + per_frame / 2) / per_frame);
}

// The result is truncated to whole nanoseconds. At 22050 units per second, 22050 units take
// exactly kSecond.
Nanoseconds SoundBlaster::unit_time(std::uint64_t units) const {
    return units * transfer_.rate_den * kSecond / transfer_.rate_num;
}

// The next event is the end of the current block. There is none while the transfer is inactive,
// paused, or waiting for the DMA channel to acknowledge.
Nanoseconds SoundBlaster::next_event() const {
    if (!transfer_.active || transfer_.paused || transfer_.waiting_dma)
        return kNever;
    return transfer_.block_start + unit_time(transfer_.length);
}

int SoundBlaster::dma_channel() const {
    // 16-bit transfers use the H channel; everything else uses the D channel.
    return transfer_.sixteen ? config_.dma16 : config_.dma8;
}

}  // namespace pc
