// The first megabyte of physical memory, addressed by real-mode segment:offset.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// Nothing here checks bounds: callers of at() must keep the linear address below kSize.
class PhysicalMemory {
  public:
    static constexpr std::uint32_t kSize = 1024 * 1024;
    PhysicalMemory() : bytes_(kSize, 0) {}
    static constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
        // Segment times 16 plus offset. B800h:0010h gives B8010h, and FFFFh:0010h gives 100000h,
        // which is already past the buffer.
        return (std::uint32_t{segment} << 4) + offset;
    }
    std::uint8_t* at(std::uint32_t linear_address) { return bytes_.data() + linear_address; }
    std::uint8_t* at(std::uint16_t segment, std::uint16_t offset) {
        return at(linear(segment, offset));
    }
    std::uint8_t* data() { return bytes_.data(); }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace pc
