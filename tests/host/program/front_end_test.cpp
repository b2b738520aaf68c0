/*
 * Tests FrontEnd as the machine's host with no window. Each test fills HostOptions, starts the
 * front end, attaches it with set_host and then moves virtual time forward by idling. The checks
 * cover the y4m recording and its frame count, scripted keys arriving on time, screen dumps with
 * an automatic Enter while a key is awaited, Escape once the quit time passes, and PNG snapshots
 * named after their times at the requested size. TearDown detaches the host before the machine
 * fixture tears down, and destroys the front end last.
 */
#include "host/program/front_end.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "host/window/window.h"
#include "pc/input/keyboard.h"
#include "pc/machine/clock.h"
#include "pc/machine/services.h"
#include "pc/video/vga.h"
#include "support/machine_fixture.h"
#include "support/temp_directory.h"

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FrontEndTest : public MachineTest {
  protected:
    void start(const host::HostOptions& options) {
        // A null window makes the front end run headless.
        front_end_ = std::make_unique<host::FrontEnd>(options, nullptr);
        std::string error;
        ASSERT_TRUE(front_end_->start(error)) << error;
        // The host is attached only after start succeeded, so the machine never calls a front end
        // that failed to start.
        machine().set_host(front_end_.get());
    }
    // Requests one millisecond of idling at a time until the clock reaches when, so the clock may
    // end slightly past it.
    void run_until(pc::Nanoseconds when) {
        while (machine().clock().now() < when) {
            machine().idle(pc::kMillisecond);
        }
    }
    // exit throws ProgramExit carrying the code, and the host's end-of-run work happens on the
    // way; -1 is returned only if nothing was thrown.
    int exit_code() {
        try {
            machine().exit(0);
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        return -1;
    }
    void put_text(int row, const char* text) {
        std::uint8_t* cells = machine().vga().text_memory();
        for (std::size_t i = 0; i < std::strlen(text); ++i) {
            // Text cells are character and attribute byte pairs in rows of 80, so character i of a
            // row lands at (row*80+i)*2, and the attributes stay untouched.
            cells[(row * 80 + static_cast<int>(i)) * 2] = static_cast<std::uint8_t>(text[i]);
        }
    }
    // Detaching first keeps the fixture's teardown from calling into the host; the front end is
    // destroyed only after that.
    void TearDown() override {
        machine().set_host(nullptr);
        MachineTest::TearDown();
        front_end_.reset();
    }

    TempDirectory dir_;
    std::unique_ptr<host::FrontEnd> front_end_;
};

TEST_F(FrontEndTest, VideoHasOneFramePerTickOfVirtualTime) {
    host::HostOptions options;
    options.record = (dir_.path() / "v.y4m").string();
    options.fps = 10;
    start(options);
    machine().vga().set_mode(0x13);
    // At 10 fps the frames fall 100 ms apart, so 0 to 1 s inclusive gives 11 frames.
    run_until(pc::kSecond);  // frames at 0.0, 0.1, ..., 1.0
    EXPECT_EQ(exit_code(), 0);
    const std::string video = slurp(dir_.path() / "v.y4m");
    const std::string header = "YUV4MPEG2 W640 H480 F10:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
    ASSERT_EQ(video.compare(0, header.size(), header), 0);
    // "FRAME\n" is 6 bytes, followed by 4:2:0 planes: 640*480 = 307200 luma bytes plus two
    // 76800-byte chroma planes, which makes 460800.
    const std::size_t frame_size = 6 + 640 * 480 * 3 / 2;
    EXPECT_EQ(video.size(), header.size() + 11 * frame_size);
    for (std::size_t k = 0; k < 11; ++k) {
        EXPECT_EQ(video.compare(header.size() + k * frame_size, 6, "FRAME\n"), 0) << k;
    }
    EXPECT_EQ(front_end_->video_frames(), 11u);
}

TEST_F(FrontEndTest, ScriptedKeysArriveAtTheirTimes) {
    host::HostOptions options;
    // Pairs of virtual time and key code.
    options.keys = {{250 * pc::kMillisecond, 0x1177}, {500 * pc::kMillisecond, 0x011B}};
    start(options);
    run_until(240 * pc::kMillisecond);
    EXPECT_FALSE(machine().keyboard().has_key());
    run_until(260 * pc::kMillisecond);
    EXPECT_EQ(machine().keyboard().pop(), 0x1177);
    // The read waits through virtual time for the key scripted at 500 ms; the clock checks show it
    // arrived within 20 ms of that time.
    EXPECT_EQ(bios_read_key(), 0x011B);
    EXPECT_GE(machine().clock().now(), 500 * pc::kMillisecond);
    EXPECT_LT(machine().clock().now(), 520 * pc::kMillisecond);
}

TEST_F(FrontEndTest, WaitsDumpTheScreenOnceAndTypeEnterAfterASecond) {
    host::HostOptions options;
    options.screens_dir = (dir_.path() / "screens").string();
    start(options);
    put_text(0, "First screen");
    const pc::Nanoseconds before = machine().clock().now();
    // No key is scripted, so the wait dumps the screen and answers with Enter after one second of
    // virtual time.
    EXPECT_EQ(bios_read_key(), host::kKeyEnter);
    const pc::Nanoseconds waited = machine().clock().now() - before;
    EXPECT_GE(waited, pc::kSecond);
    EXPECT_LT(waited, pc::kSecond + 100 * pc::kMillisecond);
    put_text(0, "Second screen");
    EXPECT_EQ(bios_read_key(), host::kKeyEnter);
    put_text(1, "Last words");
    testing::internal::CaptureStdout();
    EXPECT_EQ(exit_code(), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // At exit the text screen is printed with nothing after the last row that holds text.
    EXPECT_EQ(printed, "Second screen\nLast words\n");
    EXPECT_EQ(front_end_->screens_written(), 3);  // two waits and the exit
    const std::string first = slurp(dir_.path() / "screens" / "screen-000.txt");
    // The dump has 25 lines with trailing blanks trimmed: one line of text and 24 empty ones.
    EXPECT_EQ(first, "First screen\n" + std::string(24, '\n'));
    EXPECT_EQ(slurp(dir_.path() / "screens" / "screen-001.txt").substr(0, 14), "Second screen\n");
}

TEST_F(FrontEndTest, QuitAfterTypesEscapeUntilTheProgramEnds) {
    host::HostOptions options;
    options.quit_after_given = true;
    // quit_after only counts when quit_after_given is set.
    options.quit_after = 300 * pc::kMillisecond;
    start(options);
    machine().vga().set_mode(0x13);
    run_until(299 * pc::kMillisecond);
    EXPECT_FALSE(machine().keyboard().has_key());
    run_until(301 * pc::kMillisecond);
    EXPECT_EQ(machine().keyboard().pop(), host::kKeyEscape);
    // A text screen waiting after the quit gets its key at once.
    machine().vga().set_mode(0x03);
    const pc::Nanoseconds before = machine().clock().now();
    // Once the quit time has passed, a text-screen wait gets Escape almost at once rather than
    // after the one-second delay.
    EXPECT_EQ(bios_read_key(), host::kKeyEscape);
    EXPECT_LT(machine().clock().now() - before, 10 * pc::kMillisecond);
}

TEST_F(FrontEndTest, SnapshotsAreNamedAfterTheirTimes) {
    host::HostOptions options;
    options.out_dir = (dir_.path() / "out").string();
    // The first string of each pair appears verbatim in the file name; the 2 s snapshot is not due
    // by 600 ms.
    options.snaps = {{"0.5", 500 * pc::kMillisecond}, {"2", 2 * pc::kSecond}};
    start(options);
    run_until(600 * pc::kMillisecond);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "out" / "snap-0.5.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out" / "snap-2.png"));
}

TEST_F(FrontEndTest, SnapshotsTakeTheSizeAskedFor) {
    // A PNG's width and height stand big-endian at bytes 16 and 20.
    const auto size_of = [](const std::string& png) {
        const auto word = [&png](std::size_t at) {
            return (std::uint32_t{static_cast<std::uint8_t>(png[at])} << 24) |
                   (std::uint32_t{static_cast<std::uint8_t>(png[at + 1])} << 16) |
                   (std::uint32_t{static_cast<std::uint8_t>(png[at + 2])} << 8) |
                   std::uint32_t{static_cast<std::uint8_t>(png[at + 3])};
        };
        // Input shorter than 24 bytes gives 0x0, so the comparison fails without reading past the
        // end.
        return png.size() < 24 ? std::pair<std::uint32_t, std::uint32_t>{0, 0}
                               : std::pair{word(16), word(20)};
    };
    host::HostOptions options;
    options.out_dir = dir_.path().string();
    options.snaps = {{"0.1", 100 * pc::kMillisecond}};
    options.snap_width = 640;
    options.snap_height = 480;
    start(options);
    machine().vga().set_mode(0x13);
    run_until(200 * pc::kMillisecond);
    EXPECT_EQ(size_of(slurp(dir_.path() / "snap-0.1.png")),
              (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
}

}  // namespace
