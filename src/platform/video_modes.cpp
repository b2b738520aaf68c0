/*
 * Wraps the int 10h calls the program needs: graphics mode (VBE mode 100h with a 320-pixel logical
 * line, falling back to mode 13h and clearing settings.vesa), text mode and window positioning. It
 * also runs a start-up probe that places the VBE info and mode info blocks in DOS memory and
 * prints their fields. The BIOS fills those blocks with far pointers, which FarReader follows byte
 * by byte with the address wrapped at the first megabyte.
 */
#include "platform/video_modes.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "config/settings.h"
#include "pc/machine/services.h"
#include "pc/machine/types.h"

namespace {

// VBE calls report success as AX = 004Fh.
constexpr std::uint16_t kVbeOk = 0x004F;
constexpr std::uint16_t kVbeMode = 0x100;
// This is passed in CX to function 4F06h.
constexpr std::uint16_t kLogicalLinePixels = 320;
constexpr std::uint32_t kFirstMegabyte = 1024 * 1024;
// Bounds on what is read through far pointers the BIOS hands back.
constexpr int kMaxStringLength = 255;
// A mode list without its FFFFh end mark is cut off after this many entries.
constexpr int kMaxModes = 256;

// Returns only AX; any other register the BIOS sets is dropped.
std::uint16_t video_bios(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                         std::uint16_t dx = 0, std::uint16_t es = 0, std::uint16_t di = 0) {
    pc::Registers registers;
    registers.ax = ax;
    registers.bx = bx;
    registers.cx = cx;
    registers.dx = dx;
    registers.es = es;
    registers.di = di;
    int86(0x10, registers);
    return registers.ax;
}

// A far pointer read from a BIOS block, followed byte by byte: the linear address wraps at
// the first megabyte as it does with the A20 line off, so no segment:offset reaches outside
// real-mode memory.
struct FarReader {
    std::uint32_t linear;

    std::uint8_t next() {
        // The segment is the linear address shifted right by 4 and the offset is its low nibble,
        // so any linear address under 1 MiB is reachable.
        const std::uint8_t byte = *real_pointer(static_cast<std::uint16_t>(linear >> 4),
                                                static_cast<std::uint16_t>(linear & 0xF));
        // After 0xFFFFF the next byte read is at 0.
        linear = (linear + 1) % kFirstMegabyte;
        return byte;
    }
};

FarReader far_at(const std::uint8_t* block, int offset) {
    // The offset word comes first, then the segment, both little-endian; for example, FFFF:0010
    // gives 100000h, which wraps to 0.
    const std::uint16_t off = static_cast<std::uint16_t>(block[offset] | block[offset + 1] << 8);
    const std::uint16_t seg =
        static_cast<std::uint16_t>(block[offset + 2] | block[offset + 3] << 8);
    return FarReader{((std::uint32_t{seg} << 4) + off) % kFirstMegabyte};
}

unsigned word_at(const std::uint8_t* block, int offset) {
    return static_cast<unsigned>(block[offset] | block[offset + 1] << 8);
}

void flag_line(std::FILE* file, unsigned bits, int bit, const char* set, const char* clear) {
    std::fputs((bits >> bit) & 1 ? set : clear, file);
}

void dump_vbe_info(std::FILE* file, const std::uint8_t* info) {
    std::fprintf(file, "name=%c%c%c%c\n", info[0], info[1], info[2], info[3]);
    // The minor version is the lower byte; bytes 02h, 01h print "Version 1.2".
    std::fprintf(file, "Version %d.%d\n", info[5], info[4]);
    char vendor[kMaxStringLength + 1];
    FarReader oem = far_at(info, 6);
    int length = 0;
    // Bounded at 255 characters, so a string without its zero still ends inside vendor.
    while (length < kMaxStringLength) {
        const std::uint8_t c = oem.next();
        if (c == 0) {
            break;
        }
        vendor[length++] = static_cast<char>(c);
    }
    vendor[length] = '\0';
    std::fprintf(file, "Vendor %s\n", vendor);
    const std::uint32_t capabilities = static_cast<std::uint32_t>(
        info[10] | info[11] << 8 | info[12] << 16 | static_cast<std::uint32_t>(info[13]) << 24);
    std::fprintf(file, "Capabilities %" PRIX32 "\n", capabilities);
    FarReader modes = far_at(info, 14);
    for (int n = 0; n < kMaxModes; ++n) {
        const unsigned mode = modes.next() | modes.next() << 8;
        if (mode == 0xFFFF) {
            break;
        }
        std::fprintf(file, "mode=%x\n", mode);
    }
    std::fflush(file);
}

void dump_mode_info(std::FILE* file, const std::uint8_t* mode) {
    // Only the low byte of the attribute word is examined.
    const unsigned attributes = mode[0];
    flag_line(file, attributes, 0, "supported\n", "not supported\n");
    flag_line(file, attributes, 1, "optional info\n", "no optional info\n");
    flag_line(file, attributes, 2, "BIOS output\n", "no BIOS output\n");
    flag_line(file, attributes, 3, "color\n", "monochrome\n");
    flag_line(file, attributes, 4, "graphics\n", "text\n");
    for (int window = 0; window < 2; ++window) {
        // Bytes 2 and 3 hold the attributes of windows A and B: bit 0 means it exists, bit 1
        // readable, bit 2 writable.
        const unsigned bits = mode[2 + window];
        const char name = window == 0 ? 'A' : 'B';
        std::fprintf(file, (bits & 1) ? "window %c exists\n" : "window %c does not exist\n", name);
        std::fprintf(file, (bits & 2) ? "window %c readable\n" : "window %c not readable\n", name);
        std::fprintf(file, (bits & 4) ? "window %c writable\n" : "window %c not writable\n", name);
    }
    std::fprintf(file, "window granularity=%d\n", static_cast<int>(word_at(mode, 4)));
    std::fprintf(file, "window size=%d\n", static_cast<int>(word_at(mode, 6)));
    std::fprintf(file, "window A start seg=%x\n", word_at(mode, 8));
    std::fprintf(file, "window B start seg=%x\n", word_at(mode, 10));
    // A far pointer, written segment:offset as a real-mode program prints it.
    std::fprintf(file, "positioning function=%04X:%04X\n", word_at(mode, 14), word_at(mode, 12));
    std::fprintf(file, "bytes/scanline=%d\n", static_cast<int>(word_at(mode, 16)));
    // The width through bank size fields are printed only when attribute bit 1 says the optional
    // information is present.
    if (attributes & 2) {
        std::fprintf(file, "width =%d\n", static_cast<int>(word_at(mode, 18)));
        std::fprintf(file, "height=%d\n", static_cast<int>(word_at(mode, 20)));
        std::fprintf(file, "char width =%d\n", mode[22]);
        std::fprintf(file, "char height=%d\n", mode[23]);
        std::fprintf(file, "number of planes=%d\n", mode[24]);
        std::fprintf(file, "bits/pixel=%d\n", mode[25]);
        std::fprintf(file, "number of banks=%d\n", mode[26]);
        std::fprintf(file, "memory model=%d\n", mode[27]);
        std::fprintf(file, "size of bank=%d\n", mode[28]);
    }
    std::fflush(file);
}

}  // namespace

void set_graphics_mode(int vesa) {
    // Mode 100h is tried only when asked for; a refusal falls through to mode 13h below.
    if (vesa != 0 && video_bios(0x4F02, kVbeMode) == kVbeOk) {
        // A 320-pixel logical line and window position 1; their results do not matter.
        video_bios(0x4F06, 0, kLogicalLinePixels);
        vbe_set_window(1);
        return;
    }
    // The fallback records that VESA is off, so settings reflect mode 13h.
    settings.vesa = 0;
    video_bios(0x0013);
}

void set_text_mode() {
    video_bios(0x0003);
}

int vbe_set_window(int position) {
    // BX = 0 sets window A's position, with DX in granularity units; the result is 1 on success,
    // else 0.
    return video_bios(0x4F05, 0, 0, static_cast<std::uint16_t>(position)) == kVbeOk ? 1 : 0;
}

int vesa_probe(std::FILE* file) {
    // 512 bytes for the VBE information block, then 256 for the mode information block.
    constexpr std::uint16_t kInfoParagraphs = 512 / 16;
    constexpr std::uint16_t kModeParagraphs = 256 / 16;
    std::uint16_t largest = 0;
    // One allocation holds both blocks: 32 paragraphs for the info block, then 16 for the mode
    // block.
    const std::uint16_t segment = dos_allocate(kInfoParagraphs + kModeParagraphs, &largest);
    if (segment == 0) {
        return 0;
    }
    const std::uint16_t mode_segment = segment + kInfoParagraphs;
    std::uint8_t* const info = real_pointer(segment, 0);
    std::uint8_t* const mode = real_pointer(mode_segment, 0);
    // Both blocks are zeroed first, so anything the BIOS does not fill prints as 0.
    std::memset(info, 0, 512);
    std::memset(mode, 0, 256);
    int found = 0;
    // ES:DI points at the info block; a failing call skips the mode query and returns 0.
    if (video_bios(0x4F00, 0, 0, 0, segment, 0) == kVbeOk) {
        found = 1;
        if (file != nullptr) {
            dump_vbe_info(file, info);
        }
        // When the mode call fails the cleared block is written out as it stands.
        video_bios(0x4F01, 0, kVbeMode, 0, mode_segment, 0);
        if (file != nullptr) {
            dump_mode_info(file, mode);
        }
    }
    // The blocks are freed on both outcomes once allocated; only a failed allocation returns
    // early.
    dos_free(segment);
    return found;
}
