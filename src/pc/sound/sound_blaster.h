// The Sound Blaster card model (DSP, mixer) on the machine's port bus, with its 8237 DMA
// channels and IRQ line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/sound/analogue.h"
#include "pc/machine/types.h"

namespace pc {

class Machine;
class Dma8237;

struct SoundBlasterConfig {
    enum class Model { none, sb1, sb2, sbpro, sb16 };
    Model model = Model::sb16;
    std::uint16_t port = 0x220;
    int irq = 5;
    int dma8 = 1;
    int dma16 = 5;
    bool reports_version = true;  // false: an early DSP that ignores the version query
};

// "sb16", "sbpro", "sb2", "sb1", "none"; false on anything else.
bool parse_card_model(const std::string& text, SoundBlasterConfig& config);
// "A220,I5,D1,H5" (any subset, any order); false on a bad token.
bool parse_sb_resources(const std::string& text, SoundBlasterConfig& config);
// Whether the chosen model can be set to these resources: ports 210h-280h, IRQ 2, 3, 5, 7
// on the SB 1 and 2, IRQ 2, 5, 7, 10 on the SB Pro and SB16, DMA 0, 1, 3, and 16-bit DMA
// 5, 6, 7 on the SB16. On refusal `error` names the resource and what the model offers.
bool check_sb_resources(const SoundBlasterConfig& config, std::string& error);
// The BLASTER environment value describing the card ("A220 I5 D1 H5 T6").
std::string blaster_text(const SoundBlasterConfig& config);
// Puts the card (unless model none) and the DMA controller on the machine, and sets BLASTER
// in the DOS environment to match unless it is set already.
void attach_sound_blaster(Machine& machine, const SoundBlasterConfig& config);

class SoundBlaster;
// The same, handing back the parts (card null for model none) for callers that inspect them.
struct SoundBlasterParts {
    Dma8237* dma = nullptr;
    SoundBlaster* card = nullptr;
};
SoundBlasterParts attach_sound_blaster_parts(Machine& machine, const SoundBlasterConfig& config);

// The card: DSP (reset, version, speaker, rates, 8-bit input by DMA, SB16 input commands),
// the mixer of the SB Pro and SB16, and the IRQ line. It samples the machine's analogue
// inputs at the programmed rate, through the mixer's routing and levels, and hands the
// bytes to its DMA channel; every completed block raises the IRQ.
class SoundBlaster : public IoDevice, public TimedDevice, public SpeakerMixer {
  public:
    SoundBlaster(Machine& machine, const SoundBlasterConfig& config, Dma8237& dma);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;
    // Samples move to the DMA channel in bursts of a few, as the DSP's FIFO fills; a block
    // is always handed over whole at its end.
    void advance_to(Nanoseconds now) override;
    Nanoseconds next_event() const override;
    // The CD and master levels (and the SB16's CD output switches).
    void cd_speaker_gains(float& left, float& right) const override;

    const SoundBlasterConfig& config() const { return config_; }
    // Major * 256 + minor: 1.05, 2.01, 3.02 or 4.05.
    std::uint16_t dsp_version() const { return version_; }
    bool has_mixer() const;
    std::uint8_t mixer_register(std::uint8_t index) const { return mixer_[index]; }
    bool input_running() const { return transfer_.active && !transfer_.paused; }
    bool speaker_on() const { return speaker_on_; }
    // Units (bytes, or words for 16-bit input) per second of the running input.
    double unit_rate() const;
    // Every byte written to the DSP command port while logging is on (tests).
    void set_command_log(bool on) { log_on_ = on; }
    const std::vector<std::uint8_t>& command_log() const { return log_; }
    void clear_command_log() { log_.clear(); }
    // The IRQ line the card drives (IRQ 2 of the XT bus arrives as IRQ 9 on an AT).
    int irq_line() const { return config_.irq == 2 ? 9 : config_.irq; }

  private:
    // Brings the transfer to `t`, moving samples once `burst` of them are due.
    void run_to(Nanoseconds t, std::uint32_t burst);

    struct Transfer {
        bool active = false;
        bool paused = false;
        bool auto_init = false;
        bool sixteen = false;
        bool is_signed = false;
        int channels = 1;
        bool exit_after_block = false;
        bool waiting_dma = false;  // the DMA channel did not acknowledge: the DSP waits
        std::uint32_t length = 0;  // units per block
        std::uint32_t done = 0;    // units of the current block transferred
        Nanoseconds block_start = 0;
        std::uint64_t rate_num = 0, rate_den = 1;  // units per second = num / den
    };

    void dsp_reset();
    void dsp_command(std::uint8_t value);
    void run_command();
    int parameter_count(std::uint8_t command) const;
    void start_input(std::uint32_t length, bool auto_init, bool sixteen, int channels,
                     bool is_signed, bool sb16_command);
    void halt_input();
    void continue_input();
    void end_block(Nanoseconds end);
    Nanoseconds unit_time(std::uint64_t units) const;
    void produce(std::uint32_t units);
    int dma_channel() const;
    void generate_frames(std::size_t frames);
    void mix_inputs(float* stereo, std::size_t frames, std::uint32_t rate);
    void discard_input(Nanoseconds gap);
    std::uint32_t frame_rate() const;
    void raise_irq(bool sixteen);
    void mixer_reset();
    void mixer_write(std::uint8_t index, std::uint8_t value);
    std::uint8_t mixer_read(std::uint8_t index) const;
    Nanoseconds now() const;

    Machine& machine_;
    SoundBlasterConfig config_;
    Dma8237& dma_;
    std::uint16_t version_ = 0;

    // DSP
    bool reset_line_ = false;
    bool speaker_on_ = false;
    bool stereo_mode_ = false;  // SB Pro 0xA8
    std::deque<std::uint8_t> read_queue_;
    std::uint8_t last_read_ = 0xFF;
    int busy_reads_ = 0;
    std::uint8_t command_ = 0;
    int parameters_needed_ = 0;
    std::uint8_t parameters_[3] = {};
    int parameters_have_ = 0;
    std::uint8_t time_constant_ = 0;
    std::uint32_t exact_rate_ = 0;      // SB16 0x41/0x42, 0 = use the time constant
    std::uint32_t block_size_ = 0x800;  // 0x48
    bool irq8_pending_ = false, irq16_pending_ = false;
    Transfer transfer_;
    bool session_ = false;  // single-cycle input since the last reset: gaps lose samples
    Nanoseconds gap_start_ = 0;

    // Mixer
    std::uint8_t mixer_index_ = 0;
    std::uint8_t mixer_[256] = {};

    // Staged bytes of frames not yet taken by DMA.
    std::vector<std::uint8_t> stage_;
    std::size_t stage_pos_ = 0;
    std::vector<float> mix_, scratch_;

    bool log_on_ = false;
    std::vector<std::uint8_t> log_;
};

}  // namespace pc
