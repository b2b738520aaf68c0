/*
 * Drives the Sound Blaster DSP, the 8237 DMA controller and the 8259 interrupt controllers with
 * port reads and writes. The library half keeps its own port and IRQ; it tests for the card with a
 * DSP reset and finds the IRQ by hooking every candidate vector at once. The driver half has
 * separate state. voice_initialise hooks the IRQ, voice_input sets the time constant and starts
 * the first part of a block, and the interrupt handler starts each further part until the block is
 * done, then clears the program's status word. Port and IRQ must be set before voice_initialise,
 * and the status address after it.
 */
#include "pc/sound/voice_driver.h"

#include <algorithm>
#include <cstdint>

#include "pc/machine/machine.h"
#include "pc/dos/physical_memory.h"
#include "pc/machine/services.h"

namespace {

// DSP ports (base + offset) and commands.
constexpr std::uint16_t kReset = 0x6, kReadData = 0xA, kWrite = 0xC, kReadStatus = 0xE;
constexpr std::uint8_t kInput8 = 0x24, kTimeConstant = 0x40, kHalt = 0xD0, kSpeakerOn = 0xD1,
                       kSpeakerOff = 0xD3, kRaiseIrq = 0xF2;
// Bounds the status polls in dsp_write and the machine polls in voice_detect_irq. When the limit
// runs out, dsp_write writes anyway.
constexpr int kWaitLimit = 5000;

// DMA channel 1 of the 8237.
constexpr int kDma = 1;
constexpr std::uint16_t kDmaAddress = 0x02, kDmaCount = 0x03, kDmaPage = 0x83, kDmaMask = 0x0A,
                        kDmaMode = 0x0B, kDmaFlipFlop = 0x0C;
constexpr std::uint8_t kDmaSingleToMemory = 0x44;

// Set only by voice_library_set_port and voice_detect_irq; the driver functions never read it.
struct Library {
    std::uint16_t port = 0x220;
    int irq = 0;
};
Library library;

struct Driver {
    std::uint16_t port = 0x220;
    int irq = 0;
    bool initialised = false;
    pc::InterruptHandler saved_vector = nullptr;
    // Null means no status word is updated; voice_initialise resets it to null.
    std::uint16_t* status = nullptr;
    // What is left of a block that crosses a 64 KiB DMA page.
    std::uint32_t next_linear = 0;
    std::uint32_t remaining = 0;
};
Driver driver;

int detected_irq = 0;

// The IRQ line of an IRQ setting: 2 arrives as 9 on an AT.
int line_of(int irq) {
    return irq == 2 ? 9 : irq;
}

std::uint8_t vector_of(int line) {
    return static_cast<std::uint8_t>(line < 8 ? 0x08 + line : 0x70 + (line - 8));
}

void end_of_interrupt(int line) {
    if (line >= 8)
        outp(0xA0, 0x20);
    outp(0x20, 0x20);
}

void set_masked(int line, bool masked) {
    const std::uint16_t port = line >= 8 ? 0xA1 : 0x21;
    const std::uint8_t bit = static_cast<std::uint8_t>(1 << (line & 7));
    const std::uint8_t mask = inp(port);
    outp(port, static_cast<std::uint8_t>(masked ? mask | bit : mask & ~bit));
    if (!masked && line >= 8)
        outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~0x04));  // the cascade
}

void dsp_write(std::uint16_t port, std::uint8_t value) {
    // Waits while bit 7 of the write port is set, for at most kWaitLimit reads.
    for (int polls = 0; polls < kWaitLimit && (inp(port + kWrite) & 0x80); ++polls) {
    }
    outp(static_cast<std::uint16_t>(port + kWrite), value);
}

bool dsp_reset(std::uint16_t port) {
    outp(static_cast<std::uint16_t>(port + kReset), 1);
    for (int i = 0; i < 4; ++i)  // at least 3 microseconds
        inp(static_cast<std::uint16_t>(port + kReset));
    outp(static_cast<std::uint16_t>(port + kReset), 0);
    // A reset counts as answered only when bit 7 of the read status is set and the data read is
    // 0xAA. The data port is read only once that bit shows.
    for (int i = 0; i < 100; ++i) {
        if ((inp(static_cast<std::uint16_t>(port + kReadStatus)) & 0x80) &&
            inp(static_cast<std::uint16_t>(port + kReadData)) == 0xAA) {
            return true;
        }
    }
    return false;
}

// Programs DMA channel 1 and the DSP for the next part of the block, up to the end of the
// 64 KiB page it starts in.
void start_part() {
    const std::uint32_t linear = driver.next_linear;
    // Example: linear 0x1FF00 with remaining 0x300 gives part 0x100 (up to 0x20000), leaving 0x200
    // for the next interrupt to start at 0x20000.
    const std::uint32_t part =
        std::min<std::uint32_t>(driver.remaining, 0x10000 - (linear & 0xFFFF));
    driver.next_linear += part;
    driver.remaining -= part;
    // Both the 8237 and the DSP command take the length minus one. Callers start a part only while
    // remaining is above zero; a zero part would wrap count to 0xFFFF.
    const std::uint16_t count = static_cast<std::uint16_t>(part - 1);
    // The channel stays masked while it is programmed. Clearing the flip-flop makes each address
    // and count take its low byte first, and the last write unmasks the channel.
    outp(kDmaMask, 4 | kDma);
    outp(kDmaFlipFlop, 0);
    outp(kDmaMode, kDmaSingleToMemory | kDma);
    outp(kDmaAddress, static_cast<std::uint8_t>(linear & 0xFF));
    outp(kDmaAddress, static_cast<std::uint8_t>((linear >> 8) & 0xFF));
    outp(kDmaPage, static_cast<std::uint8_t>(linear >> 16));
    outp(kDmaCount, static_cast<std::uint8_t>(count & 0xFF));
    outp(kDmaCount, static_cast<std::uint8_t>(count >> 8));
    outp(kDmaMask, kDma);
    dsp_write(driver.port, kInput8);
    dsp_write(driver.port, static_cast<std::uint8_t>(count & 0xFF));
    dsp_write(driver.port, static_cast<std::uint8_t>(count >> 8));
}

void input_handler(pc::Registers&) {
    inp(static_cast<std::uint16_t>(driver.port + kReadStatus));  // acknowledge
    // Each interrupt ends one part, so a block crossing a 64 KiB page runs as several transfers.
    // The status word is cleared only after the last part.
    if (driver.remaining > 0) {
        start_part();
    } else if (driver.status != nullptr) {
        *driver.status = 0;
    }
    end_of_interrupt(line_of(driver.irq));
}

template <int kLine>
void detect_handler(pc::Registers&) {
    detected_irq = kLine == 9 ? 2 : kLine;
    inp(static_cast<std::uint16_t>(library.port + kReadStatus));
    end_of_interrupt(kLine);
}

struct Candidate {
    int line;
    pc::InterruptHandler handler;
};
constexpr Candidate kCandidates[] = {{3, detect_handler<3>},
                                     {5, detect_handler<5>},
                                     {7, detect_handler<7>},
                                     {9, detect_handler<9>},
                                     {10, detect_handler<10>}};

}  // namespace

void voice_library_set_port(std::uint16_t port) {
    library.port = port;
}

std::uint16_t voice_library_port() {
    return library.port;
}

int voice_library_irq() {
    return library.irq;
}

int voice_card_test() {
    return dsp_reset(library.port) ? kVoiceDspFound : 0;
}

int voice_detect_irq() {
    const std::uint8_t masks[2] = {inp(0x21), inp(0xA1)};
    pc::InterruptHandler saved[std::size(kCandidates)];
    for (std::size_t i = 0; i < std::size(kCandidates); ++i) {
        const std::uint8_t vector = vector_of(kCandidates[i].line);
        saved[i] = getvect(vector);
        setvect(vector, kCandidates[i].handler);
    }
    // Cleared before any candidate line is unmasked, so only an interrupt raised during this
    // detection can set it.
    detected_irq = 0;
    for (const Candidate& candidate : kCandidates)
        set_masked(candidate.line, false);
    dsp_write(library.port, kRaiseIrq);
    // Polling the machine lets the DSP raise its interrupt and a candidate handler run. The loop
    // stops at the first answer, or after kWaitLimit polls with 0.
    for (int polls = 0; polls < kWaitLimit && detected_irq == 0; ++polls)
        pc::machine().poll();
    outp(0x21, masks[0]);
    outp(0xA1, masks[1]);
    for (std::size_t i = 0; i < std::size(kCandidates); ++i)
        setvect(vector_of(kCandidates[i].line), saved[i]);
    library.irq = detected_irq;
    return detected_irq;
}

void voice_set_port(std::uint16_t port) {
    driver.port = port;
}

void voice_set_irq(int irq) {
    driver.irq = irq;
}

int voice_initialise() {
    // Terminating first restores the vector saved last time, so saved_vector never captures the
    // driver's own handler.
    if (driver.initialised)
        voice_terminate();
    const bool usable_irq =
        std::any_of(std::begin(kCandidates), std::end(kCandidates),
                    [](const Candidate& c) { return c.line == line_of(driver.irq); });
    if (!usable_irq)
        return 2;
    if (!dsp_reset(driver.port))
        return 1;
    const int line = line_of(driver.irq);
    driver.saved_vector = getvect(vector_of(line));
    setvect(vector_of(line), input_handler);
    set_masked(line, false);
    driver.initialised = true;
    // Any status address given before this point is forgotten here.
    driver.status = nullptr;
    driver.remaining = 0;
    return 0;
}

void voice_speaker(int on) {
    if (driver.initialised)
        dsp_write(driver.port, on ? kSpeakerOn : kSpeakerOff);
}

void voice_set_status_address(std::uint16_t* status) {
    driver.status = status;
}

int voice_input(std::uint8_t* buffer, std::uint16_t length, std::uint16_t rate) {
    if (!driver.initialised || buffer == nullptr || length == 0 || rate < 3922)
        return 1;
    const auto base = reinterpret_cast<std::uintptr_t>(pc::machine().memory().data());
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    // The whole block, not just its start, must lie inside machine memory.
    if (address < base || address - base + length > pc::PhysicalMemory::kSize)
        return 1;
    // Any running input is halted and its channel masked before the time constant changes.
    voice_stop();
    dsp_write(driver.port, kTimeConstant);
    // Example: 22050 Hz gives 1000000 / 22050 = 45, so the constant is 211. The lowest accepted
    // rate, 3922, gives 256 - 254 = 2.
    dsp_write(driver.port, static_cast<std::uint8_t>(256 - 1'000'000 / rate));
    driver.next_linear = static_cast<std::uint32_t>(address - base);
    driver.remaining = length;
    // Non-zero while the input runs; input_handler clears it after the last part.
    if (driver.status != nullptr)
        *driver.status = 0xFFFF;
    start_part();
    return 0;
}

void voice_stop() {
    if (!driver.initialised)
        return;
    dsp_write(driver.port, kHalt);
    // Masking the channel stops the transfer. Zero remaining makes a late interrupt clear the
    // status word instead of starting another part.
    outp(kDmaMask, 4 | kDma);
    driver.remaining = 0;
    if (driver.status != nullptr)
        *driver.status = 0;
}

void voice_terminate() {
    if (!driver.initialised)
        return;
    voice_stop();
    const int line = line_of(driver.irq);
    // The line is masked before its old vector returns, so the driver's handler is no longer
    // entered through it.
    set_masked(line, true);
    setvect(vector_of(line), driver.saved_vector);
    driver.initialised = false;
}
