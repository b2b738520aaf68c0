// The audio front end: the shared sample block, the driver table, one block per frame.
#pragma once

#include <cstdint>

constexpr int kBlockFrames = 320;

// 320 frames x 2 channels, interleaved, values 0..255 (128 = silence).
extern std::int16_t sample_block[kBlockFrames * 2];

enum MixerChannel : int {
    mixer_master = 0,
    mixer_voice = 1,
    mixer_fm = 2,
    mixer_line = 3,
    mixer_cd = 4,
    mixer_output_gain = 5,
    mixer_treble = 6,
    mixer_bass = 7,
    mixer_input_gain = 8,
    mixer_mic = 9,
    mixer_pc_speaker = 10,
};

enum InputSource : int { input_cd = 0, input_line = 1, input_mic = 2 };

struct AudioDriver {
    void (*stop)();
    void (*start)();
    int (*fetch)(int wait);
    int (*get_level)(int mixer_channel);
    void (*set_level)(int mixer_channel, int level);
    int (*level_step)(int mixer_channel);
    void (*select_input)(int input_source);
};

extern AudioDriver audio_driver;

// Set by get_audio_block when the block just fetched is a beat.
extern std::int16_t beat_flag;

// Rate last seen by get_audio_block (65535 until the first block); drivers that program
// the rate in start also store it here.
extern std::uint16_t last_rate;
// While set, the next get_audio_block clears it and calls start before fetching.
extern int restart_request;
// One-shot: while set, get_audio_block fetches without waiting.
extern int skip_wait;
// The rate the card was really programmed with (written by the drivers).
extern std::uint16_t actual_rate;
// Keeps the requested `sample_rate` within what a card takes, writing it back, so the rate
// keys cannot move it outside.
void clamp_sample_rate(std::uint16_t lowest, std::uint16_t highest);

// The card drivers' probes: 0 when the card is usable and audio_driver is filled in, any
// other value when it is not. Each is defined by its driver's file.
int sbpro_init();
int gus_init();
int oldsb_init();
int pas_init();

// The probes choose_source calls; a null entry is a driver not linked in (not usable).
using SourceInit = int (*)();
struct SourceInits {
    SourceInit sbpro;
    SourceInit gus;
    SourceInit oldsb;
    SourceInit pas;
};
// The drivers linked into Morvane (source_drivers.cpp) and the table in use, which starts
// as a copy of it (tests put fakes here).
extern const SourceInits linked_source_inits;
extern SourceInits source_inits;

// -1 no new block, 0 new quiet block, 1 new block with sound.
int get_audio_block();
// 1 with both levels (0..255) written, 0 when no block could be had.
int measure_levels(int& left, int& right);
// Start-up: binds a driver (or none in debug mode) or ends Morvane with code 1.
void choose_source();

// Back to the start-up values (tests start clean).
void reset_audio();
