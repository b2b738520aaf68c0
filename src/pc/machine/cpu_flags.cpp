#include "pc/machine/cpu_flags.h"

namespace pc {

namespace {

constexpr std::uint16_t kArithmeticAndControl = 0x0FD5;  // CF PF AF ZF SF TF IF DF OF
constexpr std::uint16_t kReservedOne = 0x0002;           // bit 1 always reads 1
constexpr std::uint16_t kUpperNibble = 0xF000;           // IOPL, NT, bit 15
constexpr std::uint16_t kIoplNt = 0x7000;
constexpr std::uint32_t kAlignmentCheck = 0x40000;

}  // namespace

std::uint16_t CpuFlags::load_flags(std::uint16_t value) const {
    const std::uint16_t kept = (value & kArithmeticAndControl) | kReservedOne;
    switch (class_) {
        case CpuClass::i86:
            return kept | kUpperNibble;  // bits 12-15 are hard-wired to 1
        case CpuClass::i186:
        case CpuClass::i286:
            return kept;  // real mode: bits 12-15 stay clear
        case CpuClass::i386:
        case CpuClass::i486:
            return kept | (value & kIoplNt);
    }
    return kept;
}

std::uint32_t CpuFlags::load_eflags(std::uint32_t value) const {
    const std::uint32_t low = load_flags(static_cast<std::uint16_t>(value));
    if (class_ == CpuClass::i486)
        return low | (value & kAlignmentCheck);
    return low;
}

std::uint16_t CpuFlags::push_sp(std::uint16_t sp) const {
    if (class_ == CpuClass::i86 || class_ == CpuClass::i186) {
        return static_cast<std::uint16_t>(sp - 2);
    }
    return sp;
}

}  // namespace pc
