// The UltraSound programming kit: the calls a program makes to find the card, open it,
// route its inputs and record with it. They act on the card of the installed machine.
#pragma once

#include <cstdint>

// The card configuration as the ULTRASND variable gives it, in that order.
struct UltraCardConfig {
    std::uint16_t base_port = 0;
    std::int16_t dma1 = 0;
    std::int16_t dma2 = 0;
    std::int16_t irq1 = 0;
    std::int16_t irq2 = 0;
};

// Result of ultra_probe (no card at the port) and ultra_open (the card cannot be opened).
constexpr int kUltraFailure = 5;

// 0 when an UltraSound answers at `base_port`, else kUltraFailure.
int ultra_probe(std::uint16_t base_port);
// Opens the card at config.base_port with `voices` voices (14..32); the DMA channels and
// IRQs must be ones the card can use (the second DMA channel and IRQ may be 0: none).
// 0 on success, else kUltraFailure.
int ultra_open(const UltraCardConfig& config, int voices);
// Stops any recording and closes the card.
void ultra_close();

// The rate (Hz) of the recordings started from now on.
void ultra_set_record_frequency(std::uint32_t hertz);
// Starts recording `length` bytes into `buffer`, which must lie in conventional memory.
// Control bit 1 (value 2) asks for stereo (left, right interleaved); samples are signed
// 8-bit. A recording that was running is replaced. The last two arguments must be 0.
// Non-zero when the recording started, 0 when the kit refuses it.
int UltraRecordData(std::uint8_t* buffer, std::uint8_t control, std::uint16_t length, int option1,
                    int option2);
// Non-zero while the last recording is still running.
int ultra_recording();

// The mix control register: output, line input and microphone input switches.
void ultra_output_on();
void ultra_line_in_on();
void ultra_line_in_off();
void ultra_mic_in_on();
void ultra_mic_in_off();
