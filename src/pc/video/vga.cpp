/*
 * Emulates a VGA card's DAC ports, its input status register and the int 10h mode setters over one
 * 256 KiB memory array, which the CPU reaches through graphics_window() or text_memory() depending
 * on the mode. set_mode and set_vbe_mode reset the DAC and scan-out state, and they clear memory
 * unless bit 7 or bit 15 of the mode number is set. Every visible change bumps a counter that the
 * front ends poll through change_count(). Time arrives only through advance_to. Retrace is a fixed
 * phase of each frame, which both the status port and the wake-up schedule derive from the clock.
 */
#include "pc/video/vga.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr std::uint32_t kWindowSize = 64 * 1024;
// 256 KiB / 64 KiB gives 4 window positions, 0..3.
constexpr std::uint32_t kWindowCount = Vga::kVideoMemorySize / kWindowSize;
constexpr std::uint32_t kMaxScanLineBytes = 4096;

// The text-mode DAC as a colour VGA BIOS loads it: the 64 EGA colours, index bits
// 0-2 = blue, green, red at two thirds, bits 3-5 = blue, green, red at one third.
// The attribute controller shows text colours 0-5, 7 through these entries, colour 6
// through entry 20 and colours 8-15 through entries 56-63.
std::array<std::uint8_t, 3> ega_colour(int index) {
    // Each component is 42 for its high bit plus 21 for its low bit, so 0, 21, 42 or 63; for
    // example, index 20 gives {42, 21, 0} and index 63 gives {63, 63, 63}.
    auto level = [index](int high_bit, int low_bit) {
        return static_cast<std::uint8_t>(((index >> high_bit) & 1) * 42 +
                                         ((index >> low_bit) & 1) * 21);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

// The sixteen text colours, at the start of the 256-colour default palette.
constexpr int kTextColourIndex[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Entries 16..31 of the 256-colour default palette: a grey ramp.
constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Entries 32..247: nine rings of 24 hues (three brightnesses, each at three saturations),
// every ring stepping through five component levels.
constexpr std::uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

// Component level steps (0..4) of red, green and blue round the hue ring, from blue.
std::array<int, 3> hue_steps(int hue) {
    // Four hues per sixth of the ring, 24 in all; for example, hue 9 is phase 2, step 1, giving
    // {4, 1, 0}, and hue 23 is phase 5, step 3, giving {0, 1, 4}.
    const int phase = hue / 4, step = hue % 4;
    switch (phase) {
        case 0:
            return {step, 0, 4};  // blue to magenta: red rises
        case 1:
            return {4, 0, 4 - step};  // magenta to red: blue falls
        case 2:
            return {4, step, 0};  // red to yellow: green rises
        case 3:
            return {4 - step, 4, 0};  // yellow to green: red falls
        case 4:
            return {0, 4, step};  // green to cyan: blue rises
        default:
            return {0, 4 - step, 4};  // cyan to blue: green falls
    }
}

}  // namespace

Vga::Vga(bool vbe_present) : vbe_present_(vbe_present) {
    set_mode(0x03);
}

std::uint8_t Vga::read(std::uint16_t port) {
    switch (port) {
        case 0x3C6:
            return pel_mask_;
        case 0x3C7:
            // Reads 3 after a 3C7h write and 0 after a 3C8h write, as the DAC state register does.
            return dac_reading_ ? 0x03 : 0x00;
        case 0x3C8:
            return dac_write_index_;
        case 0x3C9: {
            const std::uint8_t value = dac_[dac_read_index_][dac_read_component_];
            // Three reads step through red, green and blue, then advance the entry; the uint8
            // index wraps from 255 to 0.
            if (++dac_read_component_ == 3) {
                dac_read_component_ = 0;
                ++dac_read_index_;
            }
            return value;
        }
        case 0x3DA:
            status_read_ = true;
            last_status_read_ = now_;
            // Bits 3 and 0 are set together during retrace.
            return in_retrace(now_) ? 0x09 : 0x00;
        default:
            return 0x00;
    }
}

void Vga::write(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x3C6:
            pel_mask_ = value;
            note_change();
            break;
        case 0x3C7:
            dac_read_index_ = value;
            dac_read_component_ = 0;
            dac_reading_ = true;
            break;
        case 0x3C8:
            dac_write_index_ = value;
            dac_component_ = 0;
            dac_reading_ = false;
            break;
        case 0x3C9:
            // Only 6 bits are kept, and the entry changes only after the third component, so a
            // partial triple never reaches dac_.
            dac_latch_[dac_component_] = value & 0x3F;
            if (++dac_component_ == 3) {
                dac_component_ = 0;
                dac_[dac_write_index_] = {dac_latch_[0], dac_latch_[1], dac_latch_[2]};
                ++dac_write_index_;
                note_change();
            }
            break;
        default:
            break;
    }
}

void Vga::advance_to(Nanoseconds now) {
    // The clock only moves forward; an earlier time is ignored.
    if (now > now_)
        now_ = now;
}

bool Vga::in_retrace(Nanoseconds now) const {
    return now % kFramePeriod >= kFramePeriod - kRetraceLength;
}

Nanoseconds Vga::next_event() const {
    // With period P and retrace length R, a time in the first P−R of a frame yields that frame's
    // retrace start, and a time inside the retrace yields the next frame start.
    const Nanoseconds frame_start = now_ - now_ % kFramePeriod;
    const Nanoseconds retrace_start = frame_start + kFramePeriod - kRetraceLength;
    return now_ < retrace_start ? retrace_start : frame_start + kFramePeriod;
}

Nanoseconds Vga::next_wake() const {
    // Wakes the scheduler at the retrace edges only while a program polled 3DAh within the last
    // frame; otherwise it returns kNever, so idle machines are not woken 140 times a second.
    return status_read_ && now_ - last_status_read_ < kFramePeriod ? next_event() : kNever;
}

void Vga::reset_dac() {
    for (auto& entry : dac_)
        entry = {0, 0, 0};
    // In text mode only entries 0..63 get the EGA colours and the rest stay black. Graphics modes
    // fill 16 text colours, 16 greys and 9×24 ring entries (32..247), leaving 248..255 black.
    if (mode_ == Mode::text) {
        for (int i = 0; i < 64; ++i)
            dac_[i] = ega_colour(i);
    } else {
        for (int i = 0; i < 16; ++i)
            dac_[i] = ega_colour(kTextColourIndex[i]);
        for (int i = 0; i < 16; ++i)
            dac_[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
        for (int ring = 0; ring < 9; ++ring) {
            for (int hue = 0; hue < 24; ++hue) {
                const auto steps = hue_steps(hue);
                dac_[32 + ring * 24 + hue] = {kRingLevels[ring][steps[0]],
                                              kRingLevels[ring][steps[1]],
                                              kRingLevels[ring][steps[2]]};
            }
        }
    }
    // Resetting the index registers too means a program that was midway through a triple starts
    // cleanly at entry 0.
    pel_mask_ = 0xFF;
    dac_write_index_ = dac_read_index_ = 0;
    dac_component_ = dac_read_component_ = 0;
    dac_reading_ = false;
}

void Vga::clear_memory() {
    if (mode_ == Mode::text) {
        // Each cell is a character byte and an attribute byte: a blank on grey-on-black.
        for (std::uint32_t cell = 0; cell < kTextCells; ++cell) {
            memory_[cell * 2] = 0x20;
            memory_[cell * 2 + 1] = 0x07;
        }
    } else {
        memory_.fill(0);
    }
}

void Vga::set_mode(std::uint8_t bios_mode) {
    // Bit 7 asks to keep the memory contents; for example, 93h selects mode 13h without clearing.
    const bool keep_memory = (bios_mode & 0x80) != 0;
    switch (bios_mode & 0x7F) {
        case 0x03:
            mode_ = Mode::text;
            bytes_per_line_ = 160;
            break;
        case 0x13:
            mode_ = Mode::mode13h;
            bytes_per_line_ = 320;
            break;
        default:
            // The return comes before any state is touched, so an unsupported mode leaves the
            // current one intact.
            return;  // modes this card's BIOS does not offer are ignored
    }
    window_position_ = 0;
    display_start_ = 0;
    cursor_column_ = cursor_row_ = 0;
    reset_dac();
    if (!keep_memory)
        clear_memory();
    note_change();
}

bool Vga::set_vbe_mode(std::uint16_t mode) {
    // The mask ignores bits 9..15, so 4100h is accepted; bit 15 is tested below and keeps memory.
    if (!vbe_present_ || (mode & 0x1FF) != 0x100)
        return false;
    mode_ = Mode::vbe100h;
    bytes_per_line_ = 640;
    window_position_ = 0;
    display_start_ = 0;
    reset_dac();
    if (!(mode & 0x8000))
        clear_memory();
    note_change();
    return true;
}

bool Vga::set_window(int window, std::uint16_t position) {
    // Only window A exists; a position is in 64 KiB units and must be below kWindowCount.
    if (window != 0 || position >= kWindowCount)
        return false;
    window_position_ = position;
    return true;
}

bool Vga::set_scan_line_pixels(std::uint16_t pixels) {
    if (mode_ != Mode::vbe100h || pixels == 0)
        return false;
    // The CRTC offset register counts in units of 8 bytes.
    const std::uint32_t bytes = (std::uint32_t{pixels} + 7) & ~std::uint32_t{7};
    if (bytes > kMaxScanLineBytes)
        return false;
    bytes_per_line_ = bytes;
    note_change();
    return true;
}

void Vga::set_cursor(std::uint8_t column, std::uint8_t row) {
    // Clamped to the 80×25 grid; (200, 30) becomes (79, 24).
    const std::uint8_t new_column = std::min<std::uint8_t>(column, 79);
    const std::uint8_t new_row = std::min<std::uint8_t>(row, 24);
    if (new_column != cursor_column_ || new_row != cursor_row_)
        note_change();
    cursor_column_ = new_column;
    cursor_row_ = new_row;
}

std::uint8_t* Vga::graphics_window() {
    switch (mode_) {
        case Mode::mode13h:
            return memory_.data();
        case Mode::vbe100h:
            // Window position 2 maps A000h to byte 128 KiB of video memory.
            return memory_.data() + std::uint32_t{window_position_} * kWindowSize;
        case Mode::text:
            break;
    }
    return unmapped_.data();
}

std::uint8_t* Vga::text_memory() {
    return mode_ == Mode::text ? memory_.data() : unmapped_.data();
}

std::uint64_t Vga::change_count() const {
    // The method is const but updates the mutable snapshot, so text writes made through a kept
    // pointer count once per actual change.
    if (mode_ == Mode::text &&
        std::memcmp(text_seen_.data(), memory_.data(), text_seen_.size()) != 0) {
        std::memcpy(text_seen_.data(), memory_.data(), text_seen_.size());
        ++change_count_;
    }
    return change_count_;
}

int Vga::width() const {
    switch (mode_) {
        case Mode::text:
            return 80;
        case Mode::mode13h:
            return 320;
        case Mode::vbe100h:
            return 640;
    }
    return 0;
}

int Vga::height() const {
    switch (mode_) {
        case Mode::text:
            return 25;
        case Mode::mode13h:
            return 200;
        case Mode::vbe100h:
            return 400;
    }
    return 0;
}

}  // namespace pc
