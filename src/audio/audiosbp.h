// Sound Blaster input programmed port by port: DSP versions 1 to 4 (8-bit input by DMA into
// a ring of blocks, filled under the card's interrupt), and the SB Pro and SB16 mixers.
#pragma once

#include <cstdint>

#include "pc/machine/types.h"

constexpr std::uint16_t DMA_BLOCK_LEN = 720;
constexpr int kSbMaxBlocks = 16;

// Rates of one DSP generation (Hz).
struct SbCaps {
    std::uint16_t min_rate;
    std::uint16_t max_mono_in;
    std::uint16_t max_stereo_in;  // 0: no stereo input
    std::uint16_t max_mono_out;
    std::uint16_t max_stereo_out;
    std::uint16_t max_16bit;
    std::uint16_t has_16bit;
};
extern const SbCaps sb_caps[5];

// The driver's state, one instance.
struct SbState {
    // Card parameters.
    std::int16_t port = 0x220;
    std::int16_t irq = 5;
    std::int16_t dma8 = 1;
    std::int16_t dma16 = 5;
    std::uint16_t wait_limit = 5000;

    std::uint16_t version = 0;  // major * 100 + minor, 0 = not read yet
    std::uint8_t version_major = 0, version_minor = 0;
    std::int16_t dsp_major = 0;

    // DMA ring.
    std::uint16_t block_length = 0;
    std::uint16_t block_count = 0;
    std::uint16_t total = 0;
    std::uint16_t ring_segment = 0;  // 0: no ring
    std::uint32_t ring_linear = 0;
    std::uint8_t* block_table[kSbMaxBlocks] = {};
    std::uint8_t ring_read = 0;
    std::uint8_t ring_write = 0;
    std::int16_t ring_filled = 0;
    std::int16_t overruns = 0;
    std::uint32_t lost_blocks = 0;  // blocks dropped since start-up, for measurements
    std::int16_t idle = 1;

    // Driver state.
    int speaker_on = 0;
    std::uint8_t high_speed = 0;
    std::uint8_t rate_code = 0;  // 1..3: SB16 rate command, else the last time constant
    std::uint16_t actual_rate = 0;
    std::int16_t sample_bits = 8;
    std::uint8_t stereo = 0;
    int card_ok = 0;
    std::uint16_t applied_rate = 0;
    std::int16_t applied_stereo = 0;
    int trigger_level = 128;
    std::uint8_t* voice_buffer = nullptr;
    pc::InterruptHandler saved_vector = nullptr;
    std::uint8_t vector_number = 0;
    bool vector_saved = false;
    bool exit_registered = false;
};
extern SbState sbp;

// Entry points of the audio driver table.
// The A (hex port), D, I and H values of the BLASTER variable over the given ones; letters
// it does not hold leave their value as it was.
void read_blaster(int& base, int& dma8, int& irq, int& dma16);
int sbpro_init();
void sbp_stop();
void sbp_start();
int sbp_fetch(int wait);
int sbp_get_level(int mixer_channel);
void sbp_set_level(int mixer_channel, int level);
int sbp_level_step(int mixer_channel);
void sbp_select_input(int input_source);

// Internal operations, reachable for tests.
int sb_open(int port, int dma8, int irq, int dma16, int block_length, int block_count);
void sb_close();
int dsp_reset();
void dsp_write(std::uint8_t value);
std::uint8_t dsp_read();
std::uint16_t dsp_set_record(std::uint16_t rate, int stereo, int bits, int is_signed);
void dsp_set_rate(std::uint16_t* rate);
int sb_record(std::uint8_t* destination);
// Where the copy of a raw block starts (trigger search); updates trigger_level.
int sbp_trigger(const std::uint8_t* raw, int stereo);

// Back to the start-up values (tests start clean). Frees nothing on the machine.
void reset_audiosbp();
