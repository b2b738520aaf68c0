// The Sound Blaster voice driver and its support library. The resident driver records
// voice blocks by single-cycle DMA on channel 1 under its own interrupt handler; programs
// reach it through numbered functions, here one call each (the number is in its comment).
// The library tests for the card and finds its IRQ. All of it drives the Sound Blaster of
// the installed machine through its ports, the DMA controller and the interrupt
// controller, as the resident driver does.
#pragma once

#include <cstdint>

// Support library: the port to look at, the card test and the IRQ detection.
void voice_library_set_port(std::uint16_t port);
std::uint16_t voice_library_port();
// The IRQ the last detection found (0: none yet).
int voice_library_irq();
constexpr int kVoiceDspFound = 4;
// kVoiceDspFound when a DSP answers a reset at the library's port, else 0.
int voice_card_test();
// Makes the DSP raise an interrupt and watches IRQs 2, 3, 5, 7 and 10; the one that
// answered (also kept as the library's IRQ), or 0.
int voice_detect_irq();

// Driver functions.
void voice_set_port(std::uint16_t port);  // 1
void voice_set_irq(int irq);              // 2
// 3: resets the DSP and installs the driver's interrupt handler. Non-zero on failure
// (no DSP at the port, an IRQ the driver cannot use).
int voice_initialise();
void voice_speaker(int on);  // 4
// 5: the program's status word: non-zero while a voice input runs, cleared by the
// driver's interrupt handler when the block is complete.
void voice_set_status_address(std::uint16_t* status);
// 7: records `length` bytes of mono input at `rate` Hz into `buffer`, which must lie in
// conventional memory. Non-zero when it cannot start (not initialised, bad buffer, rate
// outside 3922..1000000).
int voice_input(std::uint8_t* buffer, std::uint16_t length, std::uint16_t rate);
// 8: stops the voice input; the status word is cleared.
void voice_stop();
// 9: stops, masks the IRQ and puts its previous interrupt handler back.
void voice_terminate();
