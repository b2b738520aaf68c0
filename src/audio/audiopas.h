// Pro AudioSpectrum input through the card's kit: PCM buffering records one 720-byte block
// per request, shown as mono samples in the split layout; mixer levels through the kit.
#pragma once

#include <cstdint>

constexpr std::uint16_t kPasBlockLength = 720;

// The driver's state, one instance.
struct PasState {
    std::uint16_t buffer_segment = 0;  // record_buffer's DOS block; 0 = none
    std::uint8_t* record_buffer = nullptr;
    int opened = 0;
    int trigger_level = 128;
};
extern PasState pas;

// Entry points of the audio driver table.
int pas_init();
void pas_stop();
void pas_start();
int pas_fetch(int wait);
int pas_get_level(int mixer_channel);
void pas_set_level(int mixer_channel, int level);
int pas_level_step(int mixer_channel);
void pas_select_input(int input_source);

// Back to the start-up values (tests start clean). Frees nothing on the machine.
void reset_audiopas();
