// The VGA: DAC, retrace, modes, the VBE BIOS, the graphics window and bus time.
#include "pc/video/vga.h"
#include "pc/machine/clock.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "pc/dos/physical_memory.h"
#include "pc/machine/port_bus.h"
#include "pc/machine/services.h"
#include "support/pc_fixture.h"

namespace {

using VgaTest = PcTest;

std::uint16_t word_at(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

pc::Registers vbe(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                  std::uint16_t dx = 0) {
    pc::Registers r;
    r.ax = function;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = 0x2000;
    r.di = 0x0010;
    int86(0x10, r);
    return r;
}

TEST_F(VgaTest, DacTakesColoursAndAModeSetResetsIt) {
    outp(0x3C6, 0xFF);
    outp(0x3C8, 250);
    for (std::uint8_t v : {10, 20, 30, 40, 50, 0xFF})
        outp(0x3C9, v);
    const auto& dac = m().vga().dac();
    EXPECT_EQ(dac[250], (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(dac[251], (std::array<std::uint8_t, 3>{40, 50, 63}));  // 6 bits kept
    outp(0x3C7, 251);
    EXPECT_EQ(inp(0x3C9), 40);
    EXPECT_EQ(inp(0x3C9), 50);
    EXPECT_EQ(inp(0x3C9), 63);
    EXPECT_EQ(inp(0x3C9), 0);  // entry 252 follows

    outp(0x3C6, 0x0F);
    bios_set_mode(0x13);
    EXPECT_EQ(m().vga().pel_mask(), 0xFF);
    EXPECT_EQ(dac[250], (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(dac[15], (std::array<std::uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(dac[6], (std::array<std::uint8_t, 3>{42, 21, 0}));
    EXPECT_EQ(dac[31], (std::array<std::uint8_t, 3>{63, 63, 63}));  // end of the grey ramp
    EXPECT_EQ(dac[32], (std::array<std::uint8_t, 3>{0, 0, 63}));    // the hue rings
    EXPECT_EQ(dac[40], (std::array<std::uint8_t, 3>{63, 0, 0}));
    bios_set_mode(0x03);
    // The sixteen text colours where the attribute controller looks for them.
    EXPECT_EQ(dac[1], (std::array<std::uint8_t, 3>{0, 0, 42}));
    EXPECT_EQ(dac[7], (std::array<std::uint8_t, 3>{42, 42, 42}));
    EXPECT_EQ(dac[20], (std::array<std::uint8_t, 3>{42, 21, 0}));  // brown
    EXPECT_EQ(dac[56], (std::array<std::uint8_t, 3>{21, 21, 21}));
    EXPECT_EQ(dac[62], (std::array<std::uint8_t, 3>{63, 63, 21}));
    EXPECT_EQ(dac[63], (std::array<std::uint8_t, 3>{63, 63, 63}));
}

TEST_F(VgaTest, ModeSetsClearUnlessBitSevenAsks) {
    bios_set_mode(0x13);
    EXPECT_EQ(m().vga().width(), 320);
    EXPECT_EQ(m().vga().bytes_per_scan_line(), 320u);
    const std::uint8_t pixel = 9;
    video_write(100, &pixel, 1);
    bios_set_mode(0x93);
    EXPECT_EQ(m().vga().video_memory()[100], 9);
    bios_set_mode(0x13);
    EXPECT_EQ(m().vga().video_memory()[100], 0);
    bios_set_mode(0x03);
    EXPECT_EQ(text_video_memory()[0], ' ');
    EXPECT_EQ(text_video_memory()[1], 0x07);
}

TEST_F(VgaTest, RetraceBitFollowsVirtualTimeAndWaitingJumpsToIt) {
    EXPECT_EQ(inp(0x3DA) & 0x08, 0);  // the machine starts mid-frame
    int reads = 0;
    while (!(inp(0x3DA) & 0x08))
        ++reads;
    EXPECT_LT(reads, 5);  // reads outside retrace let time run on to it
    const pc::Nanoseconds seen = m().clock().now();
    EXPECT_GE(seen, pc::Vga::kFramePeriod - pc::Vga::kRetraceLength);
    EXPECT_LT(seen, pc::Vga::kFramePeriod);
    EXPECT_EQ(inp(0x3DA) & 0x09, 0x09);
    // Seventy retraces a second: successive retraces begin one frame period apart.
    std::vector<pc::Nanoseconds> starts;
    bool was_in = true;
    while (starts.size() < 3) {
        const bool in = inp(0x3DA) & 0x08;
        if (in && !was_in)
            starts.push_back(m().clock().now());
        was_in = in;
    }
    for (int i = 1; i < 3; ++i) {
        const pc::Nanoseconds period = starts[i] - starts[i - 1];
        EXPECT_NEAR(static_cast<double>(period), 1e9 / 70, 10'000.0);
    }
}

TEST_F(VgaTest, VbeInformationBlocks) {
    pc::Registers r = vbe(0x4F00);
    ASSERT_EQ(r.ax, 0x004F);
    const std::uint8_t* info = m().memory().at(0x2000, 0x0010);
    EXPECT_EQ(std::memcmp(info, "VESA", 4), 0);
    EXPECT_EQ(word_at(info + 4), 0x0102);
    EXPECT_EQ(word_at(info + 18), 4);  // 4 x 64 KiB
    const char* oem =
        reinterpret_cast<const char*>(m().memory().at(word_at(info + 8), word_at(info + 6)));
    EXPECT_GT(std::strlen(oem), 0u);
    const std::uint8_t* modes = m().memory().at(word_at(info + 16), word_at(info + 14));
    EXPECT_EQ(word_at(modes), 0x0100);
    EXPECT_EQ(word_at(modes + 2), 0xFFFF);

    r = vbe(0x4F01, 0, 0x0100);
    ASSERT_EQ(r.ax, 0x004F);
    const std::uint8_t* mode = info;
    EXPECT_TRUE(mode[0] & 0x02);  // optional information present
    EXPECT_EQ(mode[2], 7);
    EXPECT_EQ(mode[3], 0);
    EXPECT_EQ(word_at(mode + 4), 64);
    EXPECT_EQ(word_at(mode + 6), 64);
    EXPECT_EQ(word_at(mode + 8), 0xA000);
    EXPECT_EQ(word_at(mode + 16), 640);
    EXPECT_EQ(word_at(mode + 18), 640);
    EXPECT_EQ(word_at(mode + 20), 400);
    EXPECT_EQ(mode[25], 8);
    EXPECT_EQ(mode[27], 4);

    EXPECT_EQ(vbe(0x4F01, 0, 0x0101).ax, 0x014F);  // only mode 100h is offered
    pc::Registers off_the_end;
    off_the_end.ax = 0x4F00;
    off_the_end.es = 0xFFFF;
    off_the_end.di = 0xFFF0;
    int86(0x10, off_the_end);
    EXPECT_EQ(off_the_end.ax, 0x014F);  // a block past the first megabyte is refused
}

TEST_F(VgaTest, WithoutVesaTheVbeCallsLeaveAxAlone) {
    pc::MachineConfig config;
    config.vesa = false;
    build(config);
    for (std::uint16_t function : {0x4F00, 0x4F01, 0x4F02}) {
        EXPECT_EQ(vbe(function, 0x0100, 0x0100).ax, function);
    }
    EXPECT_EQ(m().vga().mode(), pc::Vga::Mode::text);
}

TEST_F(VgaTest, ScanOutWithAShortLogicalLineAndWindows) {
    ASSERT_EQ(vbe(0x4F02, 0x0100).ax, 0x004F);
    pc::Vga& vga = m().vga();
    EXPECT_EQ(vga.mode(), pc::Vga::Mode::vbe100h);
    EXPECT_EQ(vga.bytes_per_scan_line(), 640u);
    pc::Registers r = vbe(0x4F06, 0, 320);
    ASSERT_EQ(r.ax, 0x004F);
    EXPECT_EQ(r.bx, 320);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 819);  // 256 KiB / 320
    r = vbe(0x4F06, 1);
    EXPECT_EQ(r.bx, 320);

    // A pixel at (x, y) of a 320-wide picture written through the windows.
    const int x = 17, y = 250;
    const std::uint32_t offset = 320 * y + x;  // 80017: in the second window
    ASSERT_EQ(vbe(0x4F05, 0x0000, 0, 1).ax, 0x004F);
    EXPECT_EQ(vbe(0x4F05, 0x0100).dx, 1);
    const std::uint8_t colour = 77;
    video_write(static_cast<std::uint16_t>(offset - 65536), &colour, 1);
    // Scan-out: displayed line L starts at display_start + L * bytes_per_scan_line.
    const std::uint32_t line = offset / vga.bytes_per_scan_line();
    const std::uint32_t column = offset % vga.bytes_per_scan_line();
    EXPECT_EQ(vga.video_memory()[vga.display_start() + line * vga.bytes_per_scan_line() + column],
              77);
    EXPECT_EQ(line, 250u);
    EXPECT_EQ(column, 17u);

    EXPECT_EQ(vbe(0x4F05, 0x0000, 0, 4).ax, 0x014F);  // past video memory
    EXPECT_EQ(vbe(0x4F05, 0x0001, 0, 0).ax, 0x014F);  // no window B
    EXPECT_EQ(vga.window_position(), 1);
    EXPECT_EQ(vbe(0x4F02, 0x0101).ax, 0x014F);
}

TEST_F(VgaTest, VideoWritesStayInTheWindowAndCostBusTime) {
    bios_set_mode(0x13);
    std::vector<std::uint8_t> frame(64000, 5);
    const std::uint64_t changes = m().vga().change_count();
    const pc::Nanoseconds before = m().clock().now();
    video_write(0, frame.data(), 64000);
    const pc::Nanoseconds spent = m().clock().now() - before;
    EXPECT_GE(spent, 8 * pc::kMillisecond);
    EXPECT_LT(spent, 8 * pc::kMillisecond + 100 * pc::kMicrosecond);
    EXPECT_GT(m().vga().change_count(), changes);

    // A write running past the 64 KiB window is cut at its end.
    std::vector<std::uint8_t> big(4000, 6);
    video_write(65000, big.data(), 4000);
    EXPECT_EQ(m().vga().video_memory()[65535], 6);
    EXPECT_EQ(m().vga().video_memory()[65536], 0);

    pc::MachineConfig free_bus;
    free_bus.vga_bytes_per_second = 0;
    build(free_bus);
    bios_set_mode(0x13);
    const pc::Nanoseconds start = m().clock().now();
    video_write(0, frame.data(), 64000);
    EXPECT_LT(m().clock().now() - start, 100 * pc::kMicrosecond);
}

// Live, the retrace wakes a sleeping machine only while a program watches the input
// status; bus time is owed until the program's next wait, which sleeps it at least.
TEST_F(VgaTest, LiveRetraceWakesOnlyAWatcherAndBusTimeIsPaidAtTheNextWait) {
    pc::MachineConfig live;
    live.virtual_time = false;
    build(live);
    pc::Vga& vga = m().vga();
    m().poll();
    EXPECT_EQ(vga.next_wake(), pc::kNever);
    m().ports().read(0x3DA);
    EXPECT_EQ(vga.next_wake(), vga.next_event());
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * pc::Vga::kFramePeriod));
    m().poll();
    EXPECT_EQ(vga.next_wake(), pc::kNever);

    bios_set_mode(0x13);
    std::vector<std::uint8_t> frame(64000, 5);
    const pc::Nanoseconds before = m().clock().now();
    video_write(0, frame.data(), 64000);  // 8 ms at 8 MB/s
    pc_wait_event();
    EXPECT_GE(m().clock().now() - before, 8 * pc::kMillisecond);
}

TEST_F(VgaTest, TextAndGraphicsViewsDoNotOverlap) {
    // In text mode A000h is not decoded: a stray graphics write leaves the cells alone.
    const std::uint8_t junk[4] = {1, 2, 3, 4};
    video_write(0, junk, 4);
    EXPECT_EQ(m().vga().video_memory()[0], ' ');
    // Text written through a kept pointer is seen as a change; reading is not one.
    std::uint8_t* cells = text_video_memory();
    const std::uint64_t before = m().vga().change_count();
    EXPECT_EQ(m().vga().change_count(), before);
    cells[2] = 'Q';
    EXPECT_EQ(m().vga().change_count(), before + 1);
    EXPECT_EQ(m().vga().change_count(), before + 1);
    bios_set_cursor(90, 30);
    EXPECT_EQ(m().vga().cursor_column(), 79);
    EXPECT_EQ(m().vga().cursor_row(), 24);
}

}  // namespace
