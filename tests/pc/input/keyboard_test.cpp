// The BIOS keyboard buffer, the int 16h services and the console key functions.
#include "pc/input/keyboard.h"
#include "pc/machine/clock.h"

#include "pc/machine/services.h"
#include "pc/video/vga.h"
#include "support/pc_fixture.h"

namespace {

using KeyboardTest = PcTest;

TEST_F(KeyboardTest, TypeAheadKeepsOrderAndHoldsSixteenKeys) {
    pc::Keyboard& keyboard = m().keyboard();
    for (int i = 0; i < pc::Keyboard::kCapacity; ++i) {
        EXPECT_TRUE(
            keyboard.push(static_cast<std::uint8_t>(0x10 + i), static_cast<std::uint8_t>('a' + i)));
    }
    EXPECT_FALSE(keyboard.push(0x2C, 'z'));  // the seventeenth is dropped
    EXPECT_EQ(keyboard.count(), 16);
    for (int i = 0; i < pc::Keyboard::kCapacity; ++i) {
        EXPECT_EQ(bios_read_key(), (0x10 + i) << 8 | ('a' + i)) << i;
    }
    EXPECT_FALSE(keyboard.has_key());
    // The ring wraps: the buffer takes keys again after being emptied.
    EXPECT_TRUE(keyboard.push(0x1E, 'a'));
    EXPECT_EQ(keyboard.pop(), 0x1E61);
    EXPECT_EQ(keyboard.pop(), 0);
}

TEST_F(KeyboardTest, KeyReadyReportsWithoutRemoving) {
    EXPECT_FALSE(bios_key_ready());
    m().keyboard().push(pc::scan::kEnter, '\r');
    EXPECT_TRUE(bios_key_ready());
    EXPECT_TRUE(bios_key_ready());
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(bios_read_key(), 0x1C0D);
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(KeyboardTest, ExtendedKeysReachGetchAsZeroThenScanCode) {
    struct Case {
        std::uint8_t scan;
        std::uint8_t character;
    };
    const Case keys[] = {{pc::scan::kF1, 0},    {pc::scan::kF10, 0}, {pc::scan::kShiftF1, 0},
                         {0x1E, 0} /* Alt+A */, {0x1E, 'a'},         {pc::scan::kEscape, 27}};
    for (const Case& key : keys)
        m().keyboard().push(key.scan, key.character);
    EXPECT_EQ(bios_read_key(), 0x3B00);  // F1 through the BIOS: scan code, character 0
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(kbhit(), 1);  // the owed scan code counts as a waiting key
    EXPECT_EQ(getch(), pc::scan::kF10);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x54);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x1E);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 27);

    // The owed scan code belongs to the machine: a new machine owes nothing.
    m().keyboard().push(0x3C, 0);
    EXPECT_EQ(getch(), 0);
    build(pc::MachineConfig{});
    EXPECT_EQ(kbhit(), 0);
}

class CountingHost : public pc::HostHooks {
  public:
    void key_wait(pc::Machine& machine) override {
        ++waits;
        if (type_after > 0 && waits == type_after)
            machine.keyboard().push(pc::scan::kEnter, '\r');
    }
    int waits = 0;
    int type_after = 0;
};

TEST_F(KeyboardTest, WaitingForAKeyAsksTheHostAndLetsTimePass) {
    CountingHost host;
    host.type_after = 3;
    m().set_host(&host);
    const pc::Nanoseconds before = m().clock().now();
    EXPECT_EQ(getch(), '\r');
    EXPECT_EQ(host.waits, 3);
    EXPECT_GE(m().clock().now() - before, 2 * pc::kMillisecond);  // idled, not just polled

    // Polling on a text screen counts as waiting; in graphics mode it is a plain poll.
    host.waits = 0;
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(host.waits, 1);
    bios_set_mode(0x13);
    EXPECT_FALSE(bios_key_ready());
    EXPECT_EQ(host.waits, 1);
    m().set_host(nullptr);
}

}  // namespace
