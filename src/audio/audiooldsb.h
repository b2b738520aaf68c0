// Old Sound Blaster input through the resident voice driver: one 720-byte mono block per
// voice input, shown in the split layout; the SB Pro mixer registers written directly.
#pragma once

#include <cstdint>

constexpr std::uint16_t kOldSbBlockLength = 720;

// The driver's state, one instance. The IRQ is the direct driver's (sbp.irq).
struct OldSbState {
    std::int16_t port = 0x220;
    std::int16_t dma = 1;
    std::uint16_t buffer_segment = 0;  // record_buffer's DOS block; 0 = none
    std::uint8_t* record_buffer = nullptr;
    int opened = 0;
    int trigger_level = 128;
    std::uint16_t status = 0;  // the voice driver's status word
};
extern OldSbState oldsb;

// Entry points of the audio driver table.
int oldsb_init();
void oldsb_stop();
void oldsb_start();
int oldsb_fetch(int wait);
int oldsb_get_level(int mixer_channel);
void oldsb_set_level(int mixer_channel, int level);
int oldsb_level_step(int mixer_channel);
void oldsb_select_input(int input_source);

// Back to the start-up values (tests start clean). Frees nothing on the machine.
void reset_audiooldsb();
