// Delay calibration, retrace wait, memory figure, processor class and mouse probe.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/state.h"
#include "pc/input/mouse.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/services.h"
#include "pc/video/vga.h"
#include "platform/pc_services.h"
#include "support/machine_fixture.h"

namespace {

using PcServicesTest = MachineTest;

TEST_F(PcServicesTest, DelayIsCalibratedAgainstTheTimerTick) {
    const pc::InterruptHandler timer_before = getvect(0x08);
    const std::uint32_t ticks_before = bios_ticks();
    delay_ms(1);  // the first call calibrates
    EXPECT_GT(core.delay_loops_per_tick, 0u);
    EXPECT_EQ(getvect(0x08), timer_before);     // handler restored
    EXPECT_GE(bios_ticks(), ticks_before + 1);  // the chained BIOS tick still counted

    for (const std::uint16_t ms : {100, 500, 2000}) {
        const std::uint32_t start = clock_ms();
        delay_ms(ms);
        const double took = clock_ms() - start;
        EXPECT_NEAR(took, ms, ms * 0.05 + 2) << ms << " ms";
    }
    const std::uint32_t start = clock_ms();
    delay_ms(0);
    EXPECT_LE(clock_ms() - start, 1u);
}

// A live machine that falls behind (a busy host stalls it for two ticks) delivers both
// ticks in its next poll, each at its own time; the calibration still ends. (Virtual time
// coalesces ticks missed within a poll, so this needs the host's clock.)
TEST_F(PcServicesTest, DelayCalibrationEndsWhenOnePollDeliversTwoTicks) {
    pc::MachineConfig config;
    config.virtual_time = false;
    rebuild(config);
    struct StallingHost : pc::HostHooks {
        int polls = 0;
        void poll(pc::Machine& /*machine*/) override {
            if (++polls > 20)
                throw std::runtime_error("the calibration never ends");
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
    } host;
    machine().set_host(&host);
    EXPECT_NO_THROW(delay_ms(1));
    EXPECT_GT(core.delay_loops_per_tick, 0u);
    machine().set_host(nullptr);
}

TEST_F(PcServicesTest, RetraceWaitEndsInARetrace) {
    for (int i = 0; i < 5; ++i) {
        wait_retrace();
        EXPECT_NE(inp(0x3DA) & 0x08, 0);
    }
}

TEST_F(PcServicesTest, FreeMemoryIsTheLargestBlock) {
    const std::int32_t before = free_dos_memory();
    EXPECT_GT(before, 400 * 1024);
    EXPECT_LT(before, 640 * 1024);
    EXPECT_EQ(before % 16, 0);
    std::uint16_t largest = 0;
    const std::uint16_t segment = dos_allocate(0x1000, &largest);
    ASSERT_NE(segment, 0);
    EXPECT_EQ(free_dos_memory(), before - 0x10000 - 16);  // the block and its arena header
    dos_free(segment);
    EXPECT_EQ(free_dos_memory(), before);
}

TEST_F(PcServicesTest, ProcessorClassFollowsTheMachine) {
    for (const pc::CpuClass cpu : {pc::CpuClass::i86, pc::CpuClass::i186, pc::CpuClass::i286,
                                   pc::CpuClass::i386, pc::CpuClass::i486}) {
        pc::MachineConfig config;
        config.cpu = cpu;
        rebuild(config);
        EXPECT_EQ(cpu_class(), static_cast<int>(cpu));
    }
}

TEST_F(PcServicesTest, MouseProbe) {
    EXPECT_EQ(mouse_present(), 1);
    std::uint16_t ax = 3, bx = 0, cx = 0, dx = 0;
    machine().mouse().set_position(100, 50);
    mouse_call(ax, bx, cx, dx);
    EXPECT_EQ(cx, 100);
    EXPECT_EQ(dx, 50);

    pc::MachineConfig config;
    config.mouse = false;
    rebuild(config);
    EXPECT_EQ(mouse_present(), 0);
}

}  // namespace
