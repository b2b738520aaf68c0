// The DOS-style services Morvane calls: ports, interrupts, BIOS, DOS and the run-time
// library's console and clock. They act on the installed machine (machine.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/machine/types.h"

// Ports and the interrupt flag.
std::uint8_t inp(std::uint16_t port);
void outp(std::uint16_t port, std::uint8_t value);
std::uint16_t inpw(std::uint16_t port);
void outpw(std::uint16_t port, std::uint16_t value);
// A run of OUT instructions with nothing between them that looks at a device (a palette
// load): the writes take effect in order, then the time of their poll points passes as bus
// time does, the device events in it coming at their own times.
struct PortWrite {
    std::uint16_t port;
    std::uint8_t value;
};
void outp_run(const PortWrite* writes, std::size_t count);
void disable();  // CLI
void enable();   // STI

// Interrupt vectors and software interrupts.
pc::InterruptHandler getvect(std::uint8_t vector);
void setvect(std::uint8_t vector, pc::InterruptHandler handler);
void int86(std::uint8_t vector, pc::Registers& registers);

// BIOS video (int 10h).
void bios_set_mode(std::uint8_t mode);
void bios_set_cursor(std::uint8_t column, std::uint8_t row);
// The CPU's views of video memory: text cells at B800h:0000h (4000 bytes) and the 64 KiB
// graphics window at A000h:0000h.
std::uint8_t* text_video_memory();
// Copies `length` bytes into the graphics window at `offset` (offset + length <= 65536),
// paying the ISA bus time of the write.
void video_write(std::uint16_t offset, const std::uint8_t* source, std::uint32_t length);
// The graphics window from `offset`, for a program that writes `length` bytes of it in place
// as through a far pointer (null when they do not all fit); `video_written` then pays the
// bus time of those bytes, as `video_write` would have.
std::uint8_t* video_window(std::uint16_t offset, std::uint32_t length);
void video_written(std::uint32_t length);

// BIOS keyboard (int 16h) and clock (int 1Ah).
bool bios_key_ready();          // service 1: a key is waiting (not removed)
std::uint16_t bios_read_key();  // service 0: waits for and removes the oldest key
std::uint32_t bios_ticks();     // service 0 of int 1Ah

// Run-time library console: key waiting and reading without echo (extended keys as 0,
// then the scan code), and formatted output at the cursor that keeps the cells'
// attributes ('\n' goes to column 0 of the next row, the screen scrolls at the bottom).
int kbhit();
int getch();
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void cputs(const char* text);

// Run-time library clock: milliseconds for the frame-rate figure, time of day in seconds.
std::uint32_t clock_ms();
std::int64_t time_of_day();

// A poll point for code that loops without touching hardware (busy loops).
void pc_poll();
// A poll point for a loop that waits for the hardware (a block, an interrupt, a key): a live
// machine sleeps until its next device event or host deadline instead of spinning; virtual
// time jumps to the next device event (at most a millisecond) instead of crawling there a
// quantum at a time.
void pc_wait_event();

// DOS files, search, environment, memory.
std::FILE* dos_fopen(const char* name, const char* mode);
// Locks an open file against other processes until it is closed (int 21h 5Ch over the whole
// file): shared to read it, exclusive to change it; waits for a lock another process holds.
// False when no lock was taken (see pc::Dos::lock).
enum class DosLock { shared, exclusive };
bool dos_lock_file(std::FILE* file, DosLock kind);
std::vector<std::string> dos_find_files(const char* pattern);
const char* dos_getenv(const char* name);
// The user's settings directory on the host ("" when none), see pc::Dos.
const char* dos_settings_directory();
// Where the program's plain-named files are written instead of the current directory
// ("" when none), see pc::Dos.
const char* dos_write_directory();
std::uint16_t dos_allocate(std::uint16_t paragraphs, std::uint16_t* largest);
bool dos_free(std::uint16_t segment);
// Resizes a block in place (int 21h 4Ah); false with `largest` set when it cannot grow.
bool dos_resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest);
std::uint8_t* real_pointer(std::uint16_t segment, std::uint16_t offset);

// Process end: runs the exit list, then ends with `code`.
[[noreturn]] void dos_exit(int code);
void dos_atexit(void (*function)());
// The run-time library's assertion report: prints
// "Assertion failed: %s, file %s, line %d\n" and ends the program (code 3, as abort does).
[[noreturn]] void assertion_failed(const char* expression, const char* file, int line);
