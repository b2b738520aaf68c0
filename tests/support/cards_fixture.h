// A machine for the UltraSound, Pro AudioSpectrum and voice-driver tests: the drivers'
// state back at start-up values, and helpers to let time pass, run code that may end the
// program, and squeeze DOS memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/machine_fixture.h"
#include "support/sound_blaster_fixture.h"

class CardsTest : public MachineTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Lets `ns` of machine time pass, delivering interrupts on the way.
    void run_for(pc::Nanoseconds ns);
    // Runs `body`; the exit code when it ends the program, else -1.
    static int exit_code_of(const std::function<void()>& body);
    // Allocates DOS memory so that exactly `paragraphs` stay free.
    void leave_dos_memory(std::uint16_t paragraphs);
    // Whether the text screen shows `text` (which may run on into the next row).
    bool screen_shows(const std::string& text);
};
