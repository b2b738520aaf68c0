// Interrupt controllers, the timer tick and the interrupt flag.
#include <string>
#include <vector>

#include "pc/machine/bios.h"
#include "pc/machine/clock.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/pic.h"
#include "pc/machine/pit.h"
#include "pc/machine/services.h"
#include "pc/video/vga.h"
#include "support/pc_fixture.h"

namespace {

std::vector<int> delivered;
bool send_eoi = true;

void record_irq1(pc::Registers&) {
    delivered.push_back(1);
    if (send_eoi)
        outp(0x20, 0x20);
}
void record_irq3(pc::Registers&) {
    delivered.push_back(3);
    if (send_eoi)
        outp(0x20, 0x20);
}
void record_irq5(pc::Registers&) {
    delivered.push_back(5);
    if (send_eoi)
        outp(0x20, 0x20);
}
void record_irq9(pc::Registers&) {
    delivered.push_back(9);
    if (send_eoi) {
        outp(0xA0, 0x20);
        outp(0x20, 0x20);
    }
}

class InterruptTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        delivered.clear();
        send_eoi = true;
        setvect(0x0B, record_irq3);
        setvect(0x0D, record_irq5);
        setvect(0x71, record_irq9);
    }
};

TEST_F(InterruptTest, MaskedLinesWaitUntilUnmasked) {
    EXPECT_EQ(inp(0x21), 0xB8);
    m().pic().raise(5);
    pc_poll();
    EXPECT_TRUE(delivered.empty());  // IRQ 5 is masked at boot
    outp(0x21, inp(0x21) & ~0x20);
    EXPECT_EQ(delivered, std::vector<int>{5});
    EXPECT_EQ(m().pic().in_service(0), 0);  // the handler's EOI ended service
}

TEST_F(InterruptTest, WithoutEoiTheLevelStaysInServiceAndBlocksLowerPriority) {
    outp(0x21, 0xB8 & ~0x28);  // unmask IRQ 3 and 5
    send_eoi = false;
    m().pic().raise(3);
    pc_poll();
    m().pic().raise(3);
    m().pic().raise(5);
    pc_poll();
    EXPECT_EQ(delivered, std::vector<int>{3});
    EXPECT_EQ(m().pic().in_service(0), 0x08);
    send_eoi = true;
    outp(0x20, 0x20);  // non-specific EOI: IRQ 3 again first, then 5 after its EOI
    EXPECT_EQ(delivered, (std::vector<int>{3, 3, 5}));
}

TEST_F(InterruptTest, SlaveLinesNeedTheCascadeUnmasked) {
    outp(0xA1, 0xBD);  // unmask IRQ 9
    outp(0x21, 0xBC);  // ...but mask the cascade (IRQ 2)
    m().pic().raise(9);
    pc_poll();
    EXPECT_TRUE(delivered.empty());
    outp(0x21, 0xB8);
    EXPECT_EQ(delivered, std::vector<int>{9});
    EXPECT_EQ(m().pic().in_service(0), 0);
    EXPECT_EQ(m().pic().in_service(1), 0);
    EXPECT_EQ(pc::Pic::vector_for(9), 0x71);
}

// A slave IRQ puts IR2 in service on the master as well: the master's lower levels wait for
// the master's EOI, not the slave's; its higher levels come at once.
TEST_F(InterruptTest, SlaveIrqInServiceHoldsTheMasterLevelsBelowTheCascade) {
    outp(0xA1, 0xBD);          // unmask IRQ 9
    outp(0x21, 0xB8 & ~0x08);  // and IRQ 3
    send_eoi = false;
    m().pic().raise(9);
    pc_poll();
    EXPECT_EQ(delivered, std::vector<int>{9});
    EXPECT_EQ(m().pic().in_service(1), 0x02);
    EXPECT_EQ(m().pic().in_service(0), 0x04);
    send_eoi = true;
    m().pic().raise(3);
    pc_poll();
    EXPECT_EQ(delivered, std::vector<int>{9});
    outp(0xA0, 0x20);  // the slave's EOI alone
    EXPECT_EQ(delivered, std::vector<int>{9});
    EXPECT_EQ(m().pic().in_service(0), 0x04);
    outp(0x20, 0x20);  // the master's: IR2 ends, IRQ 3 comes
    EXPECT_EQ(delivered, (std::vector<int>{9, 3}));
    EXPECT_EQ(m().pic().in_service(0), 0);

    // A level above the cascade is not held by it.
    send_eoi = false;
    m().pic().raise(9);
    pc_poll();
    setvect(0x09, record_irq1);
    outp(0x21, 0xB8 & ~0x0A);  // unmask IRQ 1 as well
    m().pic().raise(1);
    pc_poll();
    EXPECT_EQ(delivered, (std::vector<int>{9, 3, 9, 1}));
    EXPECT_EQ(m().pic().in_service(0), 0x06);
}

TEST_F(InterruptTest, InterruptFlagHoldsDeliveryUntilEnable) {
    outp(0x21, 0xB0);
    disable();
    m().pic().raise(3);
    for (int i = 0; i < 5; ++i)
        pc_poll();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(m().pic().requests(0) & 0x08, 0x08);
    enable();
    EXPECT_EQ(delivered, std::vector<int>{3});
}

std::vector<std::string> trace;
void traced_irq3(pc::Registers&) {
    trace.push_back("enter 3");
    outp(0x20, 0x20);  // a port access inside a handler is no place to deliver IRQ 5
    (void)inp(0x21);
    trace.push_back("leave 3");
}
void traced_irq5(pc::Registers&) {
    trace.push_back("enter 5");
    outp(0x20, 0x20);
    trace.push_back("leave 5");
}

TEST_F(InterruptTest, HandlersTouchingPortsAreNotInterruptedByTheNextRequest) {
    trace.clear();
    setvect(0x0B, traced_irq3);
    setvect(0x0D, traced_irq5);
    m().pic().raise(3);
    m().pic().raise(5);
    outp(0x21, 0xB8 & ~0x28);
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 3", "leave 3", "enter 5", "leave 5"}));
    EXPECT_TRUE(m().interrupts_enabled());
}

pc::InterruptHandler previous_timer = nullptr;
int own_ticks = 0;
void chained_timer(pc::Registers& registers) {
    ++own_ticks;
    previous_timer(registers);
}

TEST_F(InterruptTest, TimerTicksReachAChainedHandlerAndTheBiosCount) {
    pc::set_bios_tick_count(m(), 100);
    previous_timer = getvect(0x08);
    setvect(0x08, chained_timer);
    own_ticks = 0;
    // Idle until the machine has run about one second.
    while (m().clock().now() < pc::kSecond)
        m().idle(10 * pc::kMillisecond);
    EXPECT_EQ(own_ticks, 18);  // 1 s / 54.9 ms
    EXPECT_EQ(bios_ticks(), 118u);
    EXPECT_EQ(m().pic().in_service(0), 0);
    setvect(0x08, previous_timer);
    while (m().clock().now() < 2 * pc::kSecond)
        m().idle(10 * pc::kMillisecond);
    EXPECT_EQ(own_ticks, 18);
    EXPECT_EQ(bios_ticks(), 136u);
}

std::vector<pc::Nanoseconds> tick_times;
void timed_timer(pc::Registers& registers) {
    tick_times.push_back(pc::machine().clock().now());
    previous_timer(registers);
}

// A run of port writes takes the time of as many single writes, and the timer ticks inside
// it come at their own times, not at its end.
TEST_F(InterruptTest, ARunOfPortWritesLetsTicksComeAtTheirTimes) {
    previous_timer = getvect(0x08);
    setvect(0x08, timed_timer);
    tick_times.clear();
    std::vector<PortWrite> writes{{0x3C8, 7}};
    for (int i = 0; writes.size() < 200'000; ++i)  // 0.4 s of poll points
        writes.push_back({0x3C9, static_cast<std::uint8_t>(i & 0x3F)});
    const pc::Nanoseconds start = m().clock().now();
    outp_run(writes.data(), writes.size());
    EXPECT_EQ(m().clock().now() - start, writes.size() * m().config().poll_quantum);
    ASSERT_EQ(tick_times.size(), 7u);
    for (std::size_t k = 0; k < tick_times.size(); ++k)
        EXPECT_EQ(tick_times[k], (k + 1) * pc::Pit::kTickPeriod) << k;
    // The DAC took the writes in order: colour 7 onwards, three components each.
    const int last = static_cast<int>((writes.size() - 2) & 0x3F);
    const std::size_t colour = 7 + (writes.size() - 2) / 3;
    EXPECT_EQ(m().vga().dac()[colour % 256][(writes.size() - 2) % 3], last);
    setvect(0x08, previous_timer);
}

TEST_F(InterruptTest, TicksMissedWithInterruptsOffBecomeOneAndKeepThePhase) {
    pc::set_bios_tick_count(m(), 0);
    disable();
    m().spend(3 * pc::Pit::kTickPeriod + 1000);
    pc_poll();
    enable();
    EXPECT_EQ(bios_ticks(), 1u);
    EXPECT_EQ(m().pit().next_event(), 4 * pc::Pit::kTickPeriod);
}

}  // namespace
