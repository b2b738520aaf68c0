// UltraSound input through the card's programming kit: one 720-byte recording request per
// block, signed samples turned into the unsigned form of the sample block; no mixer levels.
#pragma once

#include <cstdint>

#include "pc/sound/ultrasound_kit.h"

constexpr std::uint16_t kGusBlockLength = 720;

// The driver's state, one instance.
struct GusState {
    UltraCardConfig config;
    std::uint16_t buffer_segment = 0;       // the allocation, kept for freeing; 0 = none
    std::uint8_t* record_buffer = nullptr;  // the first paragraph boundary inside it
    std::int16_t trigger_level = 0;
    bool block_stereo = false;  // the block under way was requested in stereo
};
extern GusState gus;

// Reads the ULTRASND value ("%x,%d,%d,%d,%d": base port in hexadecimal, two DMA channels,
// two IRQs) as scanf would: each field skips leading white space and takes an optional
// sign and its digits (the port may carry a 0x prefix); the commas must follow exactly.
// Values wrap to 16 bits. Fields after the first one that fails keep their values in
// `config`. Returns the number of fields read.
int parse_ultrasnd(const char* text, UltraCardConfig& config);

// Entry points of the audio driver table.
int gus_init();
void gus_stop();
void gus_start();
int gus_fetch(int wait);
void gus_select_input(int input_source);

// Back to the start-up values (tests start clean). Frees nothing on the machine.
void reset_audiogus();
