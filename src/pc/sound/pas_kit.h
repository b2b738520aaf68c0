// The Pro AudioSpectrum development kit and resident driver: the card's hardware version,
// its mixer, and PCM buffering that records one block at a time into the kit's own DMA
// buffer and hands a completed block to the program. They act on the card of the
// installed machine.
#pragma once

#include <cstdint>

// The card's hardware version, or -1 when there is no card. `which` must be 0.
int pas_hardware_version(int which);

// A copy of the whole mixer, and putting it back.
void pas_save_mixer();
void pas_restore_mixer();

// The size of the blocks PCM buffering records (1..65535 bytes; 720 unless set).
void pas_set_block_size(std::uint16_t bytes);
// Starts PCM buffering. `buffer` -1: the kit allocates its DMA buffer from DOS memory (the
// only way this kit supports); `size` -1: one block; `divisions` 1..16; `reserved` is
// accepted as given. Non-zero on failure (no card, no DOS memory, bad arguments).
int pas_open_pcm(int buffer, int size, int divisions, int reserved);
// Rate (Hz, 0 keeps the last one), stereo flag, compression (must be 0), sample bits (8).
void pas_set_pcm_state(std::uint16_t rate, int stereo, int compression, int bits);
// Starts recording one block.
void pas_start_block_input();
// Non-zero when the block started last is complete; it is then copied into `buffer`
// (block-size bytes) and handed over once. 0 while it is recording, after it was handed
// over, and after pas_stop_block_transfer.
int pas_continue_block_input(std::uint8_t* buffer);
// Ends the block being recorded; it is not handed over.
void pas_stop_block_transfer();
// Ends PCM buffering and gives its DMA buffer back to DOS.
void pas_close_pcm();

// Levels 0..15 of the channels of a mixer (0x40: the inputs) and of the volume indexes.
int pas_read_mixer(int mixer, int channel);
int pas_read_volume(int index);
void pas_write_mixer(int level, int mixer, int channel);
void pas_write_volume(int level, int index);
