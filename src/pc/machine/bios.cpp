/*
 * The BIOS interrupt handlers, and the install step that puts them in place. install_bios points
 * the vectors at handlers that reach the machine through machine() and work on its memory, VGA,
 * keyboard and mouse. It also seeds the tick count from the start time and writes the OEM text,
 * mode list and window function into the ROM segment that the VBE blocks point at. The timer tick
 * advances the dword at 0040h:006Ch, wrapping at a day and setting the midnight flag that int 1Ah
 * function 0 reports and clears. Each hardware IRQ handler ends by sending end of interrupt to the
 * PIC.
 */
#include "pc/machine/bios.h"

#include <cstring>

#include "pc/machine/interrupt_table.h"
#include "pc/input/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/input/mouse.h"
#include "pc/dos/physical_memory.h"
#include "pc/machine/port_bus.h"
#include "pc/video/vga.h"

namespace pc {

namespace {

// BIOS data area.
constexpr std::uint32_t kTickCount = 0x46C;
constexpr std::uint32_t kMidnightFlag = 0x470;
// This is one day's ticks: on reaching it, the timer handler resets the count to 0 and sets the
// midnight flag.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;

// Video ROM: what the VBE information block points at.
constexpr std::uint16_t kRomSegment = 0xC000;
// These are offsets inside segment C000h. install_bios fills them, and vbe_info and vbe_mode_info
// hand out far pointers to them.
constexpr std::uint16_t kOemString = 0x0100;
constexpr std::uint16_t kModeList = 0x0140;
constexpr std::uint16_t kWindowFunction = 0x0160;
constexpr char kOemText[] = "VGA with VBE 1.2";

// VBE puts 4Fh in AL when a function is supported, and 0 in AH on success or 1 on failure.
constexpr std::uint16_t kVbeSuccess = 0x004F;
constexpr std::uint16_t kVbeFailed = 0x014F;
// Both the info block and the mode block are written as 256 bytes, and caller_buffer checks that
// much room.
constexpr std::uint32_t kVbeBlockSize = 256;

std::uint8_t high(std::uint16_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}
std::uint8_t low(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Little-endian, low byte first, as x86 memory holds words.
void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = low(value);
    at[1] = high(value);
}

void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A far pointer in memory is the offset followed by the segment.
void put_far(std::uint8_t* at, std::uint16_t segment, std::uint16_t offset) {
    put16(at, offset);
    put16(at + 2, segment);
}

// The caller's buffer at ES:DI, or null when it would run past the first megabyte.
std::uint8_t* caller_buffer(Machine& m, const Registers& r) {
    const std::uint32_t address = PhysicalMemory::linear(r.es, r.di);
    // With ES:DI = FFFFh:0000h the address is FFFF0h, and adding 256 passes 100000h. The call then
    // fails with 014Fh instead of writing beyond the buffer.
    if (address + kVbeBlockSize > PhysicalMemory::kSize)
        return nullptr;
    return m.memory().at(address);
}

void end_of_interrupt(Machine& m, int irq) {
    // IRQs 8..15 come through the slave PIC, which needs its own end of interrupt at A0h in
    // addition to the master's at 20h.
    if (irq >= 8)
        m.ports().write(0xA0, 0x20);
    m.ports().write(0x20, 0x20);
}

void timer_handler(Registers&) {
    Machine& m = machine();
    std::uint32_t ticks = bios_tick_count(m) + 1;
    // At the day's last tick the count returns to 0 and the midnight flag is set, for int 1Ah AH=0
    // to report.
    if (ticks >= kTicksPerDay) {
        ticks = 0;
        *m.memory().at(kMidnightFlag) = 1;
    }
    set_bios_tick_count(m, ticks);
    // The user hook 1Ch gets its own Registers value, not the one the timer handler was given.
    Registers user;
    m.vectors().call(0x1C, user);
    end_of_interrupt(m, 0);
}

// Every master line except the timer only needs an end of interrupt. 7 stands for any of them,
// since end_of_interrupt tests only irq >= 8.
void master_irq_handler(Registers&) {
    end_of_interrupt(machine(), 7);
}
void slave_irq_handler(Registers&) {
    end_of_interrupt(machine(), 15);
}

void vbe_info(Machine& m, Registers& r) {
    std::uint8_t* block = caller_buffer(m, r);
    if (!block) {
        r.ax = kVbeFailed;
        return;
    }
    // The block is cleared first so that unset fields read 0. The handler then writes the VESA
    // signature, version 1.2, far pointers into the ROM for the OEM text and mode list, and the
    // memory size.
    std::memset(block, 0, kVbeBlockSize);
    std::memcpy(block, "VESA", 4);
    put16(block + 4, 0x0102);
    put_far(block + 6, kRomSegment, kOemString);
    put32(block + 10, 0);  // fixed 6-bit DAC
    put_far(block + 14, kRomSegment, kModeList);
    // Memory is counted in 64 KiB blocks, so 256 KiB would report 4.
    put16(block + 18, Vga::kVideoMemorySize / 0x10000);
    r.ax = kVbeSuccess;
}

void vbe_mode_info(Machine& m, Registers& r) {
    std::uint8_t* block = caller_buffer(m, r);
    // Only mode 100h is described. The mask keeps the low nine bits, so 4100h also matches.
    if ((r.cx & 0x1FF) != 0x100 || !block) {
        r.ax = kVbeFailed;
        return;
    }
    std::memset(block, 0, kVbeBlockSize);
    put16(block + 0, 0x001B);  // supported, optional info, colour, graphics
    block[2] = 0x07;           // window A: exists, readable, writable
    block[3] = 0x00;           // no window B
    put16(block + 4, 64);      // granularity in KiB
    put16(block + 6, 64);      // window size in KiB
    // Window A starts at segment A000h; window B's segment stays 0.
    put16(block + 8, 0xA000);
    put16(block + 10, 0x0000);
    put_far(block + 12, kRomSegment, kWindowFunction);
    // These are bytes per scan line, then width and height: 640x400 at 8 bits per pixel, one
    // plane.
    put16(block + 16, 640);
    put16(block + 18, 640);
    put16(block + 20, 400);
    block[22] = 8;  // character cell
    block[23] = 16;
    block[24] = 1;  // planes
    block[25] = 8;  // bits per pixel
    block[26] = 1;  // banks
    block[27] = 4;  // packed pixel
    block[28] = 0;  // bank size
    block[29] = 1;  // image pages
    block[30] = 1;  // reserved, 1 in this version
    r.ax = kVbeSuccess;
}

void vbe_handler(Machine& m, Registers& r) {
    Vga& vga = m.vga();
    // The subfunction is in AL: 00h info, 01h mode info, 02h set mode, 05h window control, 06h
    // scan line length.
    switch (low(r.ax)) {
        case 0x00:
            vbe_info(m, r);
            break;
        case 0x01:
            vbe_mode_info(m, r);
            break;
        case 0x02:
            r.ax = vga.set_vbe_mode(r.bx) ? kVbeSuccess : kVbeFailed;
            break;
        case 0x05:
            // BH 0 moves window BL to position DX. BH 1 with BL 0 reads window A's position into
            // DX.
            if (high(r.bx) == 0) {
                r.ax = vga.set_window(low(r.bx), r.dx) ? kVbeSuccess : kVbeFailed;
            } else if (high(r.bx) == 1 && low(r.bx) == 0) {
                r.dx = vga.window_position();
                r.ax = kVbeSuccess;
            } else {
                r.ax = kVbeFailed;
            }
            break;
        case 0x06: {
            const std::uint8_t sub = low(r.bx);
            // This works only in mode 100h. BL 0 sets the line length from CX in pixels and then
            // reports it; BL 1 only reports it.
            if (vga.mode() != Vga::Mode::vbe100h || sub > 1 ||
                (sub == 0 && !vga.set_scan_line_pixels(r.cx))) {
                r.ax = kVbeFailed;
                break;
            }
            const std::uint32_t bytes = vga.bytes_per_scan_line();
            r.bx = static_cast<std::uint16_t>(bytes);
            r.cx = static_cast<std::uint16_t>(bytes);  // one byte per pixel
            // DX gets the number of whole scan lines that fit: 640-byte lines in 256 KiB give 409.
            r.dx = static_cast<std::uint16_t>(Vga::kVideoMemorySize / bytes);
            r.ax = kVbeSuccess;
            break;
        }
        default:
            break;  // not offered: AL stays as it was, so the caller sees no success
    }
}

void video_handler(Registers& r) {
    Machine& m = machine();
    Vga& vga = m.vga();
    // The function is in AH: 00h set mode, 02h set cursor (page 0 only), 03h read cursor, 0Fh get
    // mode, and 4Fh VBE, which runs only when the config enables VESA.
    switch (high(r.ax)) {
        case 0x00:
            vga.set_mode(low(r.ax));
            break;
        case 0x02:
            if (high(r.bx) == 0)
                vga.set_cursor(low(r.dx), high(r.dx));
            break;
        case 0x03:
            r.dx = static_cast<std::uint16_t>(vga.cursor_row() << 8 | vga.cursor_column());
            r.cx = 0x0607;
            break;
        case 0x0F: {
            std::uint8_t mode = 0x03;
            if (vga.mode() == Vga::Mode::mode13h)
                mode = 0x13;
            if (vga.mode() == Vga::Mode::vbe100h)
                mode = 0x6A;  // a VBE mode has no BIOS number
            // AH gets the column count (80 when the width is 80, otherwise 40), and BH, the active
            // page, is cleared to 0.
            r.ax = static_cast<std::uint16_t>((vga.width() == 80 ? 80 : 40) << 8 | mode);
            r.bx &= 0x00FF;
            break;
        }
        case 0x4F:
            if (m.config().vesa)
                vbe_handler(m, r);
            break;
        default:
            break;
    }
}

void keyboard_handler(Registers& r) {
    Machine& m = machine();
    Keyboard& keyboard = m.keyboard();
    switch (high(r.ax)) {
        case 0x00:
        case 0x10:
            // Functions 00h and 10h block. Each round lets the host hook supply keys and idles
            // only if none came, so the loop ends as soon as a key is in the buffer.
            while (!keyboard.has_key()) {
                if (HostHooks* host = m.host())
                    host->key_wait(m);
                if (!keyboard.has_key())
                    m.idle();
            }
            // AX gets the scan code in AH and the character in AL, and the key leaves the buffer.
            r.ax = keyboard.pop();
            break;
        case 0x01:
        case 0x11:
            if (keyboard.has_key()) {
                r.ax = keyboard.peek();
                // ZF clear means a key is ready. It is only peeked, so it stays in the buffer.
                r.zero = false;
                break;
            }
            r.zero = true;
            // Polling on a text screen is a wait for the user; in graphics mode the frame
            // loop polls once per frame and is not kept waiting.
            if (m.vga().mode() == Vga::Mode::text) {
                if (HostHooks* host = m.host())
                    host->key_wait(m);
                m.idle();
            }
            break;
        default:
            break;
    }
}

void clock_handler(Registers& r) {
    Machine& m = machine();
    switch (high(r.ax)) {
        case 0x00: {
            const std::uint32_t ticks = bios_tick_count(m);
            // CX:DX gets the 32-bit count, with the high word in CX.
            r.cx = static_cast<std::uint16_t>(ticks >> 16);
            r.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
            std::uint8_t& midnight = *m.memory().at(kMidnightFlag);
            // AL reports the midnight flag and AH is 0. The read clears the flag, so later calls
            // report 0 until the next rollover.
            r.ax = midnight;
            midnight = 0;
            break;
        }
        case 0x01:
            // Function 01h loads the count from CX:DX and leaves the midnight flag as it is.
            set_bios_tick_count(m, std::uint32_t{r.cx} << 16 | r.dx);
            break;
        default:
            break;
    }
}

void mouse_handler(Registers& r) {
    Mouse& mouse = machine().mouse();
    // The match is on the whole of AX, since int 33h numbers its functions in AX.
    switch (r.ax) {
        case 0x0000:
            mouse.reset();
            // AX FFFFh reports a driver with two buttons. The reset also zeroes the show count,
            // which hides the pointer.
            r.ax = 0xFFFF;
            r.bx = 2;  // buttons
            break;
        case 0x0001:
            mouse.show();
            break;
        case 0x0002:
            mouse.hide();
            break;
        case 0x0003:
            r.bx = mouse.buttons();
            r.cx = mouse.x();
            r.dx = mouse.y();
            break;
        case 0x0004:
            // CX and DX are taken as signed, so a negative position clamps to 0 rather than
            // wrapping to a large value.
            mouse.set_position(static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx));
            break;
        default:
            break;
    }
}

}  // namespace

std::uint32_t bios_tick_count(Machine& machine) {
    const std::uint8_t* at = machine.memory().at(kTickCount);
    // The count is read byte by byte, little-endian, from 0000h:046Ch.
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

void set_bios_tick_count(Machine& machine, std::uint32_t ticks) {
    put32(machine.memory().at(kTickCount), ticks);
}

void install_bios(Machine& machine) {
    InterruptTable& vectors = machine.vectors();
    vectors.set(0x08, timer_handler);
    // Vectors 09h..0Fh serve master IRQs 1..7, and 70h..77h serve slave IRQs 8..15; 08h is IRQ 0,
    // the timer.
    for (int irq = 1; irq < 8; ++irq)
        vectors.set(static_cast<std::uint8_t>(0x08 + irq), master_irq_handler);
    for (int irq = 0; irq < 8; ++irq)
        vectors.set(static_cast<std::uint8_t>(0x70 + irq), slave_irq_handler);
    vectors.set(0x10, video_handler);
    vectors.set(0x16, keyboard_handler);
    vectors.set(0x1A, clock_handler);
    // 1Ch starts as a bare return, so the timer's call to it does nothing until a program hooks
    // it.
    vectors.set(0x1C, iret_handler);
    vectors.set(0x33, machine.config().mouse ? mouse_handler : iret_handler);

    // The clock starts at the time of day the machine starts.
    const std::int64_t seconds_today = ((machine.start_epoch() % 86400) + 86400) % 86400;
    // The conversion is seconds times 1193182/65536 ticks, so 3600 s into the day gives 65543
    // ticks; the 64-bit product cannot overflow.
    set_bios_tick_count(machine, static_cast<std::uint32_t>(seconds_today * 1193182 / 65536));

    std::uint8_t* rom = machine.memory().at(kRomSegment, 0);
    std::memcpy(rom + kOemString, kOemText, sizeof kOemText);
    // The mode list holds only 0100h and ends with FFFFh, the VBE list terminator.
    put16(rom + kModeList, 0x0100);
    put16(rom + kModeList + 2, 0xFFFF);
    // The window function is a single far return, so a far call to it returns at once without
    // moving any window.
    rom[kWindowFunction] = 0xCB;  // RETF
}

}  // namespace pc
