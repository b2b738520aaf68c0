// The BIOS keyboard: a 16-key type-ahead buffer of (scan code << 8 | character) words.
#pragma once

#include <cstdint>

namespace pc {

class Keyboard {
  public:
    static constexpr int kCapacity = 16;
    // Put a key into the buffer as the keyboard interrupt would; a full buffer drops it.
    bool push(std::uint8_t scan_code, std::uint8_t character);
    bool has_key() const { return count_ > 0; }
    std::uint16_t peek() const;  // 0 when empty
    std::uint16_t pop();         // 0 when empty
    int count() const { return count_; }
    void clear() { head_ = count_ = 0; }

  private:
    std::uint16_t buffer_[kCapacity] = {};
    int head_ = 0;
    int count_ = 0;
};

// Scan codes the host and the tests need.
namespace scan {
constexpr std::uint8_t kEscape = 0x01, kEnter = 0x1C, kSpace = 0x39;
constexpr std::uint8_t kF1 = 0x3B, kF10 = 0x44;  // F1..F10 are 3Bh..44h
constexpr std::uint8_t kShiftF1 = 0x54;
}  // namespace scan

}  // namespace pc
