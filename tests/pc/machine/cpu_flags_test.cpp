// The flag-register behaviour that tells the processor classes apart.
#include "pc/machine/cpu_flags.h"
#include "pc/machine/clock.h"

#include <gtest/gtest.h>

namespace {

// The classic identification sequence, as a program runs it on the processor.
int identify(const pc::CpuFlags& cpu) {
    if ((cpu.load_flags(0x0000) & 0xF000) == 0xF000)
        return 86;
    const std::uint16_t sp = 0x1000;
    if (cpu.push_sp(sp) != sp)
        return 186;
    if ((cpu.load_flags(0xF000) & 0xF000) == 0)
        return 286;
    if (!(cpu.load_eflags(0x40000) & 0x40000))
        return 386;
    return 486;
}

TEST(CpuFlags, EveryClassIsIdentifiedAsItself) {
    for (pc::CpuClass c : {pc::CpuClass::i86, pc::CpuClass::i186, pc::CpuClass::i286,
                           pc::CpuClass::i386, pc::CpuClass::i486}) {
        EXPECT_EQ(identify(pc::CpuFlags(c)), static_cast<int>(c));
    }
}

TEST(CpuFlags, ArithmeticFlagsSurviveAndReservedBitsAreFixed) {
    const pc::CpuFlags cpu(pc::CpuClass::i486);
    EXPECT_EQ(cpu.load_flags(0x0ED5), 0x0ED7);  // bit 1 reads 1, bits 3 and 5 read 0
    EXPECT_EQ(cpu.load_flags(0x0028) & 0x0028, 0);
    EXPECT_EQ(cpu.load_eflags(0x00047202), 0x00047202u);
}

}  // namespace
