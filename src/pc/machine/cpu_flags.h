// The processor's FLAGS/EFLAGS behaviour that tells the processor classes apart.
#pragma once

#include <cstdint>

#include "pc/machine/machine.h"

namespace pc {

class CpuFlags {
  public:
    explicit CpuFlags(CpuClass cpu_class) : class_(cpu_class) {}
    CpuClass cpu_class() const { return class_; }
    // POPF then PUSHF: the 16-bit FLAGS as the processor keeps them.
    std::uint16_t load_flags(std::uint16_t value) const;
    // POPFD then PUSHFD.
    std::uint32_t load_eflags(std::uint32_t value) const;
    // PUSH SP: the value stored (the 8086 stores the decremented pointer).
    std::uint16_t push_sp(std::uint16_t sp) const;

  private:
    CpuClass class_;
};

}  // namespace pc
