/*
 * Puts the four audio drivers back to their start-up state around each card test and provides
 * machine helpers. run_for advances machine time in idle steps up to a deadline. exit_code_of
 * turns a ProgramExit exception into its code. leave_dos_memory allocates all but a chosen number
 * of free paragraphs, and screen_shows searches the 25 text rows joined end to end.
 */
#include "support/cards_fixture.h"

#include "audio/audiogus.h"
#include "audio/audiooldsb.h"
#include "audio/audiopas.h"
#include "audio/audiosbp.h"
#include "pc/machine/clock.h"
#include "pc/dos/dos.h"
#include "pc/sound/ultrasound_kit.h"
#include "pc/sound/voice_driver.h"

void CardsTest::SetUp() {
    MachineTest::SetUp();
    reset_audiosbp();
    reset_audiogus();
    reset_audiopas();
    reset_audiooldsb();
}

void CardsTest::TearDown() {
    // The UltraSound and the voice driver are closed before the driver state is reset, and the
    // base fixture is torn down last.
    ultra_close();
    voice_terminate();
    reset_audiogus();
    reset_audiopas();
    reset_audiooldsb();
    reset_audiosbp();
    MachineTest::TearDown();
}

void CardsTest::run_for(pc::Nanoseconds ns) {
    const pc::Nanoseconds until = machine().clock().now() + ns;
    while (machine().clock().now() < until)
        machine().idle(until - machine().clock().now());
}

int CardsTest::exit_code_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

void CardsTest::leave_dos_memory(std::uint16_t paragraphs) {
    const std::uint16_t largest = machine().dos().largest_free();
    std::uint16_t ignored = 0;
    ASSERT_GT(largest, paragraphs);
    // One paragraph more is taken than the gap, for the allocation's own control block. For
    // example, with 1000 free and paragraphs = 200, 799 are requested and exactly 200 remain.
    ASSERT_NE(
        machine().dos().allocate(static_cast<std::uint16_t>(largest - paragraphs - 1), &ignored),
        0);
    ASSERT_EQ(machine().dos().largest_free(), paragraphs);
}

bool CardsTest::screen_shows(const std::string& text) {
    std::string screen;  // the rows one after the other: a long line goes on in the next
    for (int row = 0; row < 25; ++row)
        screen += text_row(row);
    return screen.find(text) != std::string::npos;
}
