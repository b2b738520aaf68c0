#include "platform/pc_services.h"

#include "core/state.h"
#include "pc/machine/cpu_flags.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/machine.h"
#include "pc/machine/services.h"

namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kMouseVector = 0x33;
constexpr std::uint16_t kRetraceBit = 0x08;

// Shared with the calibration's timer handler; changed by it only.
volatile std::int32_t calibration_ticks = 0;
pc::InterruptHandler previous_timer_handler = nullptr;

void calibration_timer_handler(pc::Registers& registers) {
    calibration_ticks = calibration_ticks + 1;
    if (previous_timer_handler != nullptr) {
        previous_timer_handler(registers);
    }
}

// Counts empty loop passes during one timer tick. The loop polls the machine, as the real
// loop gives the timer interrupt its chance between instructions. A machine that fell
// behind can deliver two ticks in one poll, so the first wait ends at any tick, not only
// at a count of 0, and the count runs until the counter changes from what it then held.
void calibrate_delay() {
    previous_timer_handler = getvect(kTimerVector);
    setvect(kTimerVector, calibration_timer_handler);
    calibration_ticks = -1;
    while (calibration_ticks < 0) {
        pc_poll();
    }
    const std::int32_t first_tick = calibration_ticks;
    std::uint32_t loops = 0;
    while (calibration_ticks == first_tick) {
        ++loops;
        pc_poll();
    }
    core.delay_loops_per_tick = loops;
    calibration_ticks = 0;
    setvect(kTimerVector, previous_timer_handler);
}

}  // namespace

void delay_ms(std::uint16_t ms) {
    if (core.delay_loops_per_tick == 0) {
        calibrate_delay();
    }
    const std::uint32_t target = std::uint32_t{ms} * core.delay_loops_per_tick / 55;
    for (std::uint32_t pass = 0; pass < target; ++pass) {
        pc_poll();
    }
}

void wait_retrace() {
    while ((inp(0x3DA) & kRetraceBit) == 0) {
    }
}

std::int32_t free_dos_memory() {
    std::uint16_t largest = 0;
    const std::uint16_t segment = dos_allocate(0xFFFF, &largest);
    if (segment != 0) {
        // A full 1 MiB request cannot succeed on a 640 KiB machine; give it back if it did.
        dos_free(segment);
    }
    return static_cast<std::int32_t>(largest) * 16;
}

// The classic FLAGS tests: which bits the processor lets software change.
int cpu_class() {
    const pc::CpuFlags& cpu = pc::machine().cpu();
    if ((cpu.load_flags(0x0000) & 0xF000) == 0xF000) {
        return 86;
    }
    constexpr std::uint16_t kStackPointer = 0x1000;
    if (cpu.push_sp(kStackPointer) == kStackPointer - 2) {
        return 186;
    }
    if ((cpu.load_flags(0xF000) & 0xF000) == 0) {
        return 286;
    }
    constexpr std::uint32_t kAlignmentCheck = 1u << 18;
    if ((cpu.load_eflags(kAlignmentCheck) & kAlignmentCheck) == 0) {
        return 386;
    }
    return 486;
}

int mouse_present() {
    const pc::InterruptHandler handler = getvect(kMouseVector);
    if (handler == nullptr || handler == pc::iret_handler) {
        return 0;
    }
    pc::Registers registers;
    registers.ax = 0;
    int86(kMouseVector, registers);
    return registers.ax == 0xFFFF ? 1 : 0;
}

void mouse_call(std::uint16_t& ax, std::uint16_t& bx, std::uint16_t& cx, std::uint16_t& dx) {
    pc::Registers registers;
    registers.ax = ax;
    registers.bx = bx;
    registers.cx = cx;
    registers.dx = dx;
    int86(kMouseVector, registers);
    ax = registers.ax;
    bx = registers.bx;
    cx = registers.cx;
    dx = registers.dx;
}
