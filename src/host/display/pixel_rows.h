// Rows of 8-bit colour indices turned into 32-bit pixels through a 256-entry table.
#pragma once

#include <cstdint>

namespace host {

class IndexedColours {
  public:
    // `colours` holds the 256 pixels. With `allow_wide` rows are converted with 64-byte
    // table permutes (AVX-512 VBMI) where the processor has them, else (and for short
    // rows) with one look-up per pixel.
    explicit IndexedColours(const std::uint32_t* colours, bool allow_wide = true);

    // out[i] = colours[indices[i]] for i < count.
    void convert(const std::uint8_t* indices, int count, std::uint32_t* out) const;
    bool wide() const { return wide_; }

  private:
    // Converts whole groups of 64 pixels; returns how many pixels it did.
    int convert_wide(const std::uint8_t* indices, int count, std::uint32_t* out) const;

    std::uint32_t colours_[256];
    alignas(64) std::uint8_t planes_[4][256];  // byte b of every colour, b = 0..3
    bool wide_ = false;
};

}  // namespace host
