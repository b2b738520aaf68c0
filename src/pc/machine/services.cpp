/*
 * Implements the DOS-style services on the installed machine, each reaching it through
 * pc::machine() and forwarding to its port bus, vector table, VGA, clock or DOS model. Port and
 * interrupt calls keep the devices current with poll(): reads poll before the access so the value
 * reflects the present moment, and writes poll after it so a device answers the new value at once.
 * The BIOS helpers build a Registers set and go through int86 and the vector table rather than
 * calling a BIOS model directly. Console output writes straight into the text cells and moves the
 * VGA cursor. Video writes and batched port writes charge bus time with spend() before their poll.
 */
#include "pc/machine/services.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <thread>

#include "pc/dos/dos.h"
#include "pc/dos/physical_memory.h"
#include "pc/input/keyboard.h"
#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/machine.h"
#include "pc/machine/port_bus.h"
#include "pc/video/vga.h"

namespace {

constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr std::uint8_t kBlankAttribute = 0x07;
// How long a live busy loop pass sleeps, so that a waiting program costs little CPU.
constexpr pc::Nanoseconds kLiveBusySlice = 250 * pc::kMicrosecond;

// Puts a BIOS service number in AH, the high byte of AX, leaving AL zero; ah(0x02) gives 0x0200.
std::uint16_t ah(std::uint8_t function) {
    return static_cast<std::uint16_t>(function << 8);
}

}  // namespace

// Polls before reading so the port shows every device event up to now.
std::uint8_t inp(std::uint16_t port) {
    pc::Machine& m = pc::machine();
    m.poll();
    const std::uint8_t value = m.ports().read(port);
    // Polling the input status outside the retrace is a wait for the display: let time
    // move on to the next event rather than crawl there a quantum at a time.
    if (port == kInputStatus && !(value & 0x08))
        m.idle(pc::Vga::kFramePeriod);
    return value;
}

// Writes take effect before the poll, so an unmask or EOI is answered at once.
void outp(std::uint16_t port, std::uint8_t value) {
    pc::Machine& m = pc::machine();
    m.ports().write(port, value);
    m.poll();
}

void outp_run(const PortWrite* writes, std::size_t count) {
    // An empty run returns without polling or spending time; count - 1 below would otherwise wrap
    // around.
    if (count == 0)
        return;
    pc::Machine& m = pc::machine();
    for (std::size_t i = 0; i < count; ++i)
        m.ports().write(writes[i].port, writes[i].value);
    // Each write stands for one poll point and the first is paid by the poll below, so the run
    // spends count - 1 quanta: three writes with quantum q spend 2q, then poll.
    m.spend(static_cast<pc::Nanoseconds>(count - 1) * m.clock().quantum());
    m.poll();
}

// Polls first like inp, but never idles, even on the input status port.
std::uint16_t inpw(std::uint16_t port) {
    pc::Machine& m = pc::machine();
    m.poll();
    return m.ports().read_word(port);
}

void outpw(std::uint16_t port, std::uint16_t value) {
    pc::Machine& m = pc::machine();
    m.ports().write_word(port, value);
    m.poll();
}

void disable() {
    pc::machine().set_interrupts_enabled(false);
}
void enable() {
    pc::machine().set_interrupts_enabled(true);
}

pc::InterruptHandler getvect(std::uint8_t vector) {
    return pc::machine().vectors().get(vector);
}
void setvect(std::uint8_t vector, pc::InterruptHandler handler) {
    pc::machine().vectors().set(vector, handler);
}

// The poll comes before the handler so it sees device state as of now.
void int86(std::uint8_t vector, pc::Registers& registers) {
    pc::Machine& m = pc::machine();
    m.poll();
    m.vectors().call(vector, registers);
}

void bios_set_mode(std::uint8_t mode) {
    pc::Registers r;
    // Service 0 (AH 0) with the mode in AL.
    r.ax = mode;
    int86(0x10, r);
}

void bios_set_cursor(std::uint8_t column, std::uint8_t row) {
    pc::Registers r;
    r.ax = ah(0x02);
    r.bx = 0;
    // Page 0 in BH, row in DH and column in DL: row 3, column 10 gives DX = 0x030A.
    r.dx = static_cast<std::uint16_t>(row << 8 | column);
    int86(0x10, r);
}

std::uint8_t* text_video_memory() {
    return pc::machine().vga().text_memory();
}

namespace {

// The size of the A000h window; offset plus the bytes copied never exceeds it.
constexpr std::uint32_t kGraphicsWindow = 65536;

// The ISA bus time of `count` bytes written to video memory, then the devices brought up
// to date.
void pay_video_bus(std::uint32_t count) {
    pc::Machine& m = pc::machine();
    const std::uint32_t rate = m.config().vga_bytes_per_second;
    // The bus time is count / rate seconds, formed in 128 bits before dividing: 65536 bytes at
    // 8,000,000 bytes/s cost 8,192,000 ns. A rate of 0 costs nothing, but the devices are still
    // polled.
    if (rate > 0) {
        m.spend(static_cast<pc::Nanoseconds>(static_cast<unsigned __int128>(count) * pc::kSecond /
                                             rate));
    }
    m.poll();
}

}  // namespace

void video_write(std::uint16_t offset, const std::uint8_t* source, std::uint32_t length) {
    pc::Machine& m = pc::machine();
    // Never past the window: what does not fit is dropped, as it would wrap on the bus.
    const std::uint32_t count = std::min<std::uint32_t>(length, kGraphicsWindow - offset);
    // A null source copies nothing but still pays for count bytes.
    if (count > 0 && source) {
        std::memcpy(m.vga().graphics_window() + offset, source, count);
        m.vga().note_change();
    }
    pay_video_bus(count);
}

std::uint8_t* video_window(std::uint16_t offset, std::uint32_t length) {
    // Offset 65000 allows at most 536 bytes; 537 gives null.
    if (length > kGraphicsWindow - offset)
        return nullptr;
    return pc::machine().vga().graphics_window() + offset;
}

// Pays for exactly the length given; unlike video_write, it is not clipped to the window.
void video_written(std::uint32_t length) {
    if (length > 0)
        pc::machine().vga().note_change();
    pay_video_bus(length);
}

bool bios_key_ready() {
    pc::Registers r;
    r.ax = ah(0x01);
    int86(0x16, r);
    // Service 1 sets ZF when no key waits, so a clear flag means a key is ready.
    return !r.zero;
}

std::uint16_t bios_read_key() {
    pc::Registers r;
    r.ax = ah(0x00);
    int86(0x16, r);
    return r.ax;
}

std::uint32_t bios_ticks() {
    pc::Registers r;
    r.ax = ah(0x00);
    int86(0x1A, r);
    // The tick count comes back split, high word in CX and low word in DX: CX 1 and DX 2 give
    // 65538.
    return std::uint32_t{r.cx} << 16 | r.dx;
}

int kbhit() {
    // A scan code held back by getch counts as a waiting key, so the second half of an extended
    // key is reported without asking the BIOS.
    if (pc::machine().runtime().pending_scan >= 0)
        return 1;
    return bios_key_ready() ? 1 : 0;
}

int getch() {
    pc::Machine::RuntimeState& state = pc::machine().runtime();
    if (state.pending_scan >= 0) {
        const int scan = state.pending_scan;
        state.pending_scan = -1;
        return scan;
    }
    const std::uint16_t key = bios_read_key();
    const std::uint8_t character = static_cast<std::uint8_t>(key & 0xFF);
    // An extended key has character 0 or 0xE0. Its scan code from the high byte waits in
    // pending_scan and 0 is returned now, so key 0x4800 yields 0, then 0x48 on the next call.
    if (character == 0 || character == 0xE0) {
        state.pending_scan = key >> 8;
        return 0;
    }
    return character;
}

namespace {

// Moves rows 1..24 up one row and fills the last row with spaces in kBlankAttribute. Each cell is
// a character byte followed by an attribute byte, hence the factor 2.
void scroll_up(std::uint8_t* cells) {
    std::memmove(cells, cells + kColumns * 2, (kRows - 1) * kColumns * 2);
    std::uint8_t* last = cells + (kRows - 1) * kColumns * 2;
    for (int column = 0; column < kColumns; ++column) {
        last[column * 2] = ' ';
        last[column * 2 + 1] = kBlankAttribute;
    }
}

}  // namespace

void cputs(const char* text) {
    pc::Machine& m = pc::machine();
    pc::Vga& vga = m.vga();
    std::uint8_t* cells = vga.text_memory();
    int column = vga.cursor_column();
    int row = vga.cursor_row();
    // A null text writes nothing, but the cursor is still set and the machine polled.
    for (const char* c = text; c && *c; ++c) {
        switch (*c) {
            case '\n':
                column = 0;
                ++row;
                break;
            case '\r':
                column = 0;
                break;
            // Backspace moves left without erasing and stops at column 0; the bell is ignored.
            case '\b':
                if (column > 0)
                    --column;
                break;
            case '\a':
                break;
            default:
                // Only the character byte is written; the attribute byte stays as it was.
                cells[(row * kColumns + column) * 2] = static_cast<std::uint8_t>(*c);
                if (++column == kColumns) {
                    column = 0;
                    ++row;
                }
                break;
        }
        // Checked after each character, so a newline or a wrap on the last row scrolls once and
        // leaves the cursor on row 24.
        if (row == kRows) {
            scroll_up(cells);
            row = kRows - 1;
        }
    }
    // The cursor is set once at the end rather than per character.
    vga.set_cursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
    m.poll();
}

int cprintf(const char* format, ...) {
    char small[256];
    std::va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    // A formatting error is returned with nothing printed.
    if (length < 0)
        return length;
    // vsnprintf returns the full length it needed, so 256 or more means the text was cut. The
    // argument list is then restarted with va_start and formatted again into length + 1 bytes.
    if (static_cast<std::size_t>(length) < sizeof small) {
        cputs(small);
        return length;
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    va_start(arguments, format);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    va_end(arguments);
    cputs(large.data());
    return length;
}

std::uint32_t clock_ms() {
    // Whole milliseconds of machine time kept in 32 bits, so the value wraps after about 49.7
    // days.
    return static_cast<std::uint32_t>(pc::machine().clock().now() / pc::kMillisecond);
}

std::int64_t time_of_day() {
    pc::Machine& m = pc::machine();
    // The machine's start epoch plus whole elapsed seconds of machine time.
    return m.start_epoch() + static_cast<std::int64_t>(m.clock().now() / pc::kSecond);
}

void pc_poll() {
    pc::Machine& m = pc::machine();
    m.poll();
    // Only a live clock sleeps a slice per pass; a virtual clock is polled without pausing.
    if (!m.clock().is_virtual())
        m.pause(kLiveBusySlice);
}

void pc_wait_event() {
    pc::machine().idle();
}

std::FILE* dos_fopen(const char* name, const char* mode) {
    // A null name or mode gives null before DOS is asked.
    if (!name || !mode)
        return nullptr;
    return pc::machine().dos().open(name, mode);
}

bool dos_lock_file(std::FILE* file, DosLock kind) {
    return pc::Dos::lock(file, kind == DosLock::exclusive);
}

std::vector<std::string> dos_find_files(const char* pattern) {
    if (!pattern)
        return {};
    return pc::machine().dos().find_files(pattern);
}

const char* dos_settings_directory() {
    return pc::machine().dos().settings_directory().c_str();
}

const char* dos_write_directory() {
    return pc::machine().dos().write_directory().c_str();
}

const char* dos_getenv(const char* name) {
    if (!name)
        return nullptr;
    return pc::machine().dos().getenv(name);
}

std::uint16_t dos_allocate(std::uint16_t paragraphs, std::uint16_t* largest) {
    return pc::machine().dos().allocate(paragraphs, largest);
}

bool dos_free(std::uint16_t segment) {
    return pc::machine().dos().free(segment);
}

bool dos_resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest) {
    return pc::machine().dos().resize(segment, paragraphs, largest);
}

std::uint8_t* real_pointer(std::uint16_t segment, std::uint16_t offset) {
    const std::uint32_t address = pc::PhysicalMemory::linear(segment, offset);
    // An address at or past PhysicalMemory::kSize gives null instead of a pointer.
    if (address >= pc::PhysicalMemory::kSize)
        return nullptr;
    return pc::machine().memory().at(address);
}

void dos_exit(int code) {
    pc::machine().exit(code);
}

void dos_atexit(void (*function)()) {
    pc::machine().register_exit_function(function);
}

void assertion_failed(const char* expression, const char* file, int line) {
    static constexpr char kFormat[] = "Assertion failed: %s, file %s, line %d\n";
    // The report goes both to the screen through cprintf and to the host's stderr before the exit
    // with code 3.
    cprintf(kFormat, expression, file, line);
    std::fprintf(stderr, kFormat, expression, file, line);
    dos_exit(3);
}
