// VGA with a VBE 1.2 BIOS: 256 KiB video memory, text mode 3, mode 13h, VBE mode 100h
// (640x400x256, 64 KiB window A at A000h, granularity 64 KiB, logical line settable),
// the DAC (3C6h/3C7h/3C8h/3C9h) and input status 3DAh (bit 3 = vertical retrace, 70 Hz).
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine/types.h"

namespace pc {

class Vga : public IoDevice, public TimedDevice {
  public:
    enum class Mode { text, mode13h, vbe100h };
    static constexpr std::uint32_t kVideoMemorySize = 256 * 1024;
    static constexpr std::uint32_t kTextCells = 80 * 25;

    explicit Vga(bool vbe_present);

    // Port side.
    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;
    void advance_to(Nanoseconds now) override;
    Nanoseconds next_event() const override;
    // The retrace edges, while the input status was read within the last frame.
    Nanoseconds next_wake() const override;

    // BIOS side (int 10h). set_mode resets the DAC to the mode's default colours.
    void set_mode(std::uint8_t bios_mode);
    bool vbe_present() const { return vbe_present_; }
    bool set_vbe_mode(std::uint16_t mode);                // 100h only
    bool set_window(int window, std::uint16_t position);  // window A only; 64 KiB units
    std::uint16_t window_position() const { return window_position_; }
    bool set_scan_line_pixels(std::uint16_t pixels);
    void set_cursor(std::uint8_t column, std::uint8_t row);

    // The CPU's view: the 64 KiB at A000h (through the VBE window in mode 100h) and the
    // text cells at B800h.
    std::uint8_t* graphics_window();
    std::uint8_t* text_memory();

    // Scan-out state read by the host front ends and by tests.
    Mode mode() const { return mode_; }
    const std::uint8_t* video_memory() const { return memory_.data(); }
    std::uint8_t* video_memory() { return memory_.data(); }
    int width() const;   // pixels (graphics) or columns (text)
    int height() const;  // pixels (graphics) or rows (text)
    std::uint32_t bytes_per_scan_line() const { return bytes_per_line_; }
    std::uint32_t display_start() const { return display_start_; }
    const std::array<std::array<std::uint8_t, 3>, 256>& dac() const { return dac_; }
    std::uint8_t pel_mask() const { return pel_mask_; }
    std::uint8_t cursor_column() const { return cursor_column_; }
    std::uint8_t cursor_row() const { return cursor_row_; }
    bool in_retrace(Nanoseconds now) const;
    static constexpr Nanoseconds kFramePeriod = kSecond / 70;
    static constexpr Nanoseconds kRetraceLength = 600 * kMicrosecond;
    // Grows whenever something visible may have changed (memory, DAC, mode).
    // In text mode the cells are compared with their last seen state, so writes through a
    // pointer kept from text_memory() count too.
    std::uint64_t change_count() const;
    void note_change() { ++change_count_; }

  private:
    void reset_dac();
    void clear_memory();

    bool vbe_present_;
    Mode mode_ = Mode::text;
    // Cache-line aligned, as the pictures written into it are.
    alignas(64) std::array<std::uint8_t, kVideoMemorySize> memory_{};
    std::array<std::array<std::uint8_t, 3>, 256> dac_{};
    std::uint8_t pel_mask_ = 0xFF;
    std::uint8_t dac_write_index_ = 0, dac_read_index_ = 0, dac_component_ = 0;
    std::uint8_t dac_latch_[3] = {0, 0, 0};
    std::uint8_t dac_read_component_ = 0;
    bool dac_reading_ = false;  // 3C7h was written last (DAC state register reads 3)
    // What the CPU reaches at an address the current mode does not decode (A000h in text
    // mode, B800h in graphics modes): writes land here and are never shown.
    std::array<std::uint8_t, 65536> unmapped_{};
    std::uint16_t window_position_ = 0;
    std::uint32_t bytes_per_line_ = 160;
    std::uint32_t display_start_ = 0;
    std::uint8_t cursor_column_ = 0, cursor_row_ = 0;
    Nanoseconds now_ = 0;
    bool status_read_ = false;  // a program has read the input status, last at:
    Nanoseconds last_status_read_ = 0;
    mutable std::uint64_t change_count_ = 0;
    mutable std::array<std::uint8_t, kTextCells * 2> text_seen_{};
};

}  // namespace pc
