// The machine's run-time services: console output, clocks, exit list, assertions, mouse.
#include "pc/machine/services.h"
#include "pc/machine/clock.h"

#include <cstring>

#include "pc/input/mouse.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/pit.h"
#include "pc/video/vga.h"
#include "support/pc_fixture.h"

namespace {

using ServicesTest = PcTest;

std::string row_text(int row) {
    const std::uint8_t* cells = text_video_memory();
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += static_cast<char>(cells[(row * 80 + column) * 2]);
    return text;
}

TEST_F(ServicesTest, CprintfKeepsAttributesAndMovesTheCursor) {
    std::uint8_t* cells = text_video_memory();
    for (int i = 0; i < 80 * 25; ++i)
        cells[i * 2 + 1] = 0x1E;
    bios_set_cursor(5, 3);
    EXPECT_EQ(cprintf("%06ld|%s", 4242L, "ab"), 9);
    EXPECT_EQ(row_text(3).substr(5, 9), "004242|ab");
    EXPECT_EQ(cells[(3 * 80 + 5) * 2 + 1], 0x1E);
    EXPECT_EQ(m().vga().cursor_column(), 14);
    cputs("x\ny\rz");
    EXPECT_EQ(row_text(3)[14], 'x');
    EXPECT_EQ(row_text(4)[0], 'z');  // '\n' to column 0 of the next row, '\r' back again
    EXPECT_EQ(m().vga().cursor_column(), 1);
    EXPECT_EQ(m().vga().cursor_row(), 4);
}

TEST_F(ServicesTest, OutputScrollsAtTheBottom) {
    bios_set_cursor(0, 0);
    cputs("top");
    bios_set_cursor(78, 24);
    std::uint8_t* cells = text_video_memory();
    cells[(24 * 80 + 0) * 2 + 1] = 0x4F;
    cputs("ABC");  // wraps past column 79 of the last row
    EXPECT_EQ(row_text(23).substr(78, 2), "AB");
    EXPECT_EQ(row_text(24), std::string(1, 'C') + std::string(79, ' '));
    EXPECT_EQ(cells[(24 * 80 + 1) * 2 + 1], 0x07);  // the new row is blank, attribute 07h
    EXPECT_EQ(cells[(23 * 80) * 2 + 1], 0x4F);      // attributes moved up with the text
    EXPECT_NE(row_text(0).substr(0, 3), "top");
    EXPECT_EQ(m().vga().cursor_row(), 24);
    EXPECT_EQ(m().vga().cursor_column(), 1);
    const std::string long_line(300, '-');
    cputs(long_line.c_str());  // never writes outside the screen
    EXPECT_EQ(m().vga().cursor_row(), 24);
}

TEST_F(ServicesTest, ClocksFollowMachineTime) {
    pc::MachineConfig config;
    config.epoch_seconds = 1'000'000;
    build(config);
    EXPECT_EQ(clock_ms(), 0u);
    EXPECT_EQ(time_of_day(), 1'000'000);
    m().spend(2500 * pc::kMillisecond);
    EXPECT_EQ(clock_ms(), 2500u);
    EXPECT_EQ(time_of_day(), 1'000'002);
    const std::uint32_t before = clock_ms();
    for (int i = 0; i < 1000; ++i)
        pc_poll();
    EXPECT_EQ(clock_ms() - before, 2u);  // a 2 us quantum per poll
}

// A live loop that waits for the hardware sleeps until the next device event instead of
// spinning: waiting out one timer tick (up to 55 ms) takes a pass per display retrace
// event at most, where 250 us polls would take some two hundred.
TEST_F(ServicesTest, LiveWaitSleepsUntilTheNextDeviceEvent) {
    pc::MachineConfig config;
    config.virtual_time = false;
    build(config);
    const pc::Nanoseconds tick = m().pit().next_event();
    int passes = 0;
    while (m().clock().now() < tick) {
        pc_wait_event();
        ++passes;
    }
    EXPECT_LE(passes, 20);
}

// A host whose picture is due before the machine's next device event and that shows it
// when told the machine is about to sleep.
class ShowAheadHost : public pc::HostHooks {
  public:
    pc::Nanoseconds poll_deadline(pc::Machine&) override { return picture_due; }
    void before_sleep(pc::Machine&, pc::Nanoseconds wake) override {
        told_wake = wake;
        picture_due = pc::kNever;
    }
    pc::Nanoseconds picture_due = pc::kNever;
    pc::Nanoseconds told_wake = -1;
};

// Before sleeping, the host hears when the machine wakes next, and a deadline it serves
// then costs no wake of its own: the machine sleeps straight to its device event.
TEST_F(ServicesTest, LiveHostHearsTheWakeBeforeSleepingAndNeedNotWakeItself) {
    pc::MachineConfig config;
    config.virtual_time = false;
    build(config);
    ShowAheadHost host;
    m().set_host(&host);
    m().poll();
    const pc::Nanoseconds start = m().clock().now();
    const pc::Nanoseconds device_wake =
        std::min(m().pit().next_wake(), start + 20 * pc::kMillisecond);
    host.picture_due = start + pc::kMillisecond / 2;
    pc_wait_event();
    EXPECT_GE(host.told_wake, device_wake - pc::kMillisecond);
    EXPECT_LE(host.told_wake, device_wake + pc::kMillisecond);
    EXPECT_GE(m().clock().now(), host.told_wake);
    m().set_host(nullptr);
}

std::vector<int> exit_order;
void first_registered() {
    exit_order.push_back(1);
}
void second_registered() {
    exit_order.push_back(2);
}

class ExitHost : public pc::HostHooks {
  public:
    int program_exit(pc::Machine&, int code) override {
        exit_code = code;
        list_done_before = exit_order.size();
        return code;
    }
    int exit_code = -1;
    std::size_t list_done_before = 0;
};

TEST_F(ServicesTest, ExitRunsTheListLastFirstThenTellsTheHost) {
    exit_order.clear();
    ExitHost host;
    m().set_host(&host);
    dos_atexit(first_registered);
    dos_atexit(second_registered);
    try {
        dos_exit(2);
        FAIL() << "dos_exit returned";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 2);
    }
    EXPECT_EQ(exit_order, (std::vector<int>{2, 1}));
    EXPECT_EQ(host.exit_code, 2);
    EXPECT_EQ(host.list_done_before, 2u);
    // The list ran once: a second exit does not run it again.
    EXPECT_THROW(dos_exit(0), pc::ProgramExit);
    EXPECT_EQ(exit_order.size(), 2u);
    m().set_host(nullptr);
}

TEST_F(ServicesTest, AssertionReportGoesToTheScreenAndEndsWithCodeThree) {
    bios_set_cursor(0, 10);
    testing::internal::CaptureStderr();
    try {
        assertion_failed("n < 20", "store", 42);
        FAIL() << "assertion_failed returned";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 3);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Assertion failed: n < 20, file store, line 42\n");
    EXPECT_EQ(row_text(10).substr(0, 45), "Assertion failed: n < 20, file store, line 42");
}

TEST_F(ServicesTest, MouseDriverAndItsAbsence) {
    pc::Registers r;
    r.ax = 0;
    int86(0x33, r);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    m().mouse().set_position(700, -5);
    m().mouse().set_buttons(1);
    r = {};
    r.ax = 3;
    int86(0x33, r);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 0);
    r = {};
    r.ax = 1;
    int86(0x33, r);
    EXPECT_TRUE(m().mouse().pointer_visible());

    pc::MachineConfig config;
    config.mouse = false;
    build(config);
    EXPECT_EQ(getvect(0x33), pc::iret_handler);
    r = {};
    int86(0x33, r);
    EXPECT_EQ(r.ax, 0);
}

}  // namespace
