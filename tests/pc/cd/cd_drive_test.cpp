#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "pc/cd/cd_drive.h"
#include "pc/cd/mscdex.h"
#include "pc/dos/physical_memory.h"
#include "pc/machine/clock.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/services.h"
#include "support/cd_fixture.h"
#include "support/pc_fixture.h"

namespace {

using Audio = pc::CdDrive::Audio;

constexpr std::uint16_t kSegment = 0x5000;
constexpr std::uint16_t kBlockOffset = 0x40;

// Three tracks of 1000, 2000 and 500 sectors: starts 150, 1150, 3150; lead-out 3650.
class CdDriveTest : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        drive_ = &pc::attach_cd_drive(m());
        drive_->insert(&disc_);
    }
    pc::CdDrive& drive() { return *drive_; }

    std::uint8_t* at(std::uint16_t offset) { return m().memory().at(kSegment, offset); }

    // Sends a request of `command` with `extra` bytes from offset 13; returns its status.
    std::uint16_t send(std::uint8_t command, std::vector<std::uint8_t> extra = {}) {
        std::memset(at(0), 0xEE, 32);
        at(0)[0] = 13;
        at(0)[1] = 3;
        at(0)[2] = command;
        at(0)[3] = at(0)[4] = 0;
        std::memset(at(5), 0, 8);
        std::copy(extra.begin(), extra.end(), at(13));
        pc::Registers r;
        r.ax = 0x1510;
        r.cx = pc::kCdDriveLetter;
        r.es = kSegment;
        r.bx = 0;
        int86(0x2F, r);
        EXPECT_FALSE(r.carry);
        return static_cast<std::uint16_t>(at(3)[0] | at(4)[0] << 8);
    }
    // An IOCTL request (input 3, output 12) with `block` as its control block; the block
    // as the driver left it is in `block` afterwards.
    std::uint16_t ioctl(std::uint8_t command, std::vector<std::uint8_t>& block) {
        std::copy(block.begin(), block.end(), at(kBlockOffset));
        const auto length = static_cast<std::uint8_t>(block.size());
        const std::uint16_t status = send(command, {0, kBlockOffset, 0, kSegment & 0xFF,
                                                    kSegment >> 8, length, 0, 0, 0, 0, 0, 0, 0});
        block.assign(at(kBlockOffset), at(kBlockOffset) + block.size());
        return status;
    }
    std::vector<std::uint8_t> input(std::uint8_t code, std::size_t length,
                                    std::uint16_t* status = nullptr, std::uint8_t in = 0) {
        std::vector<std::uint8_t> block(length, 0);
        block[0] = code;
        if (length > 1)
            block[1] = in;
        const std::uint16_t result = ioctl(3, block);
        if (status != nullptr)
            *status = result;
        return block;
    }
    std::uint16_t play_hsg(std::uint32_t first, std::uint32_t count) {
        return send(
            132,
            {0, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
             static_cast<std::uint8_t>(first >> 16), 0, static_cast<std::uint8_t>(count),
             static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count >> 16), 0});
    }
    void run_for(pc::Nanoseconds ns) {
        m().clock().wait_until(m().clock().now() + ns);
        m().poll();
    }

    FakeDisc disc_{{1000, 2000, 500}};
    pc::CdDrive* drive_ = nullptr;
};

TEST_F(CdDriveTest, DriveCountLetterAndOtherFunctions) {
    pc::Registers r;
    r.ax = 0x1500;
    int86(0x2F, r);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 3);

    r = {};
    r.ax = 0x1510;
    r.cx = 4;  // E: is no CD-ROM drive
    int86(0x2F, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x000F);
}

TEST(CdDriveAbsent, NoExtensionsWithoutADrive) {
    pc::MachineConfig config;
    config.exit_throws = true;
    pc::Machine machine(config);
    pc::install(&machine);
    pc::Registers r;
    r.ax = 0x1500;
    int86(0x2F, r);
    EXPECT_EQ(r.bx, 0);
    pc::install(nullptr);
}

TEST_F(CdDriveTest, OtherMultiplexCallsReachThePreviousHandler) {
    static int calls = 0;
    calls = 0;
    build(pc::MachineConfig{});
    setvect(0x2F, [](pc::Registers& r) {
        ++calls;
        r.ax = 0x00FF;
    });
    pc::attach_cd_drive(m());
    pc::Registers r;
    r.ax = 0x1600;
    int86(0x2F, r);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.ax, 0x00FF);
    r.ax = 0x1500;
    int86(0x2F, r);
    EXPECT_EQ(calls, 1);
}

TEST_F(CdDriveTest, DiscAndTrackInfoBlocks) {
    std::uint16_t status = 0;
    // Lead-out at sector 3650 = 00:48.50.
    EXPECT_EQ(input(10, 7, &status), (std::vector<std::uint8_t>{10, 1, 3, 50, 48, 0, 0}));
    EXPECT_EQ(status, 0x0100);
    // Track 2 at sector 1150 = 00:15.25; track 3 at 3150 = 00:42.00.
    EXPECT_EQ(input(11, 7, &status, 2), (std::vector<std::uint8_t>{11, 2, 25, 15, 0, 0, 0}));
    EXPECT_EQ(status, 0x0100);
    EXPECT_EQ(input(11, 7, &status, 3), (std::vector<std::uint8_t>{11, 3, 0, 42, 0, 0, 0}));
    input(11, 7, &status, 4);
    EXPECT_EQ(status, 0x8108);
    input(11, 7, &status, 0);
    EXPECT_EQ(status, 0x8108);
    // A block shorter than its layout, and an unknown control code.
    input(10, 6, &status);
    EXPECT_EQ(status, 0x810C);
    input(13, 11, &status);
    EXPECT_EQ(status, 0x8103);
}

TEST_F(CdDriveTest, QChannelFollowsPlayPauseResumeAndStop) {
    std::uint16_t status = 0;
    // Before any play the head rests at the start of track 1.
    EXPECT_EQ(input(12, 11), (std::vector<std::uint8_t>{12, 1, 0x01, 1, 0, 0, 0, 0, 0, 2, 0}));

    EXPECT_EQ(play_hsg(1000, 2500), 0x0300);  // track 2 to the lead-out: done and busy
    run_for(2210 * pc::kMillisecond);
    // 2.21 s into track 2: 00:02.15 in the track, 00:17.40 on the disc.
    EXPECT_EQ(input(12, 11, &status),
              (std::vector<std::uint8_t>{12, 1, 0x02, 1, 0, 2, 15, 0, 0, 17, 40}));
    EXPECT_EQ(status, 0x0300);

    EXPECT_EQ(send(133), 0x0100);  // stop while playing: pause
    EXPECT_EQ(drive().audio(), Audio::paused);
    run_for(5 * pc::kSecond);
    const std::vector<std::uint8_t> paused = input(12, 11, &status);
    EXPECT_EQ(status, 0x0100);
    EXPECT_EQ(paused[5], 2);
    EXPECT_EQ(paused[6], 15);
    // Audio status: paused, resume at 00:17.40, end at the lead-out 00:48.50.
    EXPECT_EQ(input(15, 11), (std::vector<std::uint8_t>{15, 1, 0, 40, 17, 0, 0, 50, 48, 0, 0}));

    EXPECT_EQ(send(136), 0x0300);  // resume
    run_for(pc::kSecond);
    const std::vector<std::uint8_t> resumed = input(12, 11);
    EXPECT_EQ(resumed[5], 3);
    EXPECT_EQ(resumed[6], 15);
    EXPECT_EQ(input(15, 11)[1], 0);

    EXPECT_EQ(send(133), 0x0100);  // pause
    EXPECT_EQ(send(133), 0x0100);  // stop while paused: the play ends
    EXPECT_EQ(drive().audio(), Audio::idle);
    EXPECT_EQ(input(15, 11), (std::vector<std::uint8_t>{15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(send(136), 0x810C);  // nothing to resume
}

TEST_F(CdDriveTest, PlayEndsAtItsLastSectorAndAtTheLeadOut) {
    EXPECT_EQ(play_hsg(0, 150), 0x0300);  // two seconds of track 1
    run_for(1990 * pc::kMillisecond);
    EXPECT_EQ(drive().audio(), Audio::playing);
    run_for(20 * pc::kMillisecond);
    EXPECT_EQ(drive().audio(), Audio::idle);
    EXPECT_EQ(drive().position(), 300u);

    // A count past the lead-out is cut there; the head then reads the lead-out.
    EXPECT_EQ(play_hsg(3000, 100000), 0x0300);
    run_for(7 * pc::kSecond);
    std::uint16_t status = 0;
    const std::vector<std::uint8_t> q = input(12, 11, &status);
    EXPECT_EQ(status, 0x0100);
    EXPECT_EQ(q[2], 0xAA);
    EXPECT_EQ(q[8], 0);
    EXPECT_EQ(q[9], 48);
    EXPECT_EQ(q[10], 50);
}

TEST_F(CdDriveTest, PlayErrorsAndUnknownCommands) {
    EXPECT_EQ(play_hsg(3500, 10), 0x8108);                      // at the lead-out
    EXPECT_EQ(send(132, {2, 0, 0, 0, 0, 1, 0, 0, 0}), 0x810C);  // addressing mode 2
    // Red Book addressing: 00:15.25 is track 2.
    EXPECT_EQ(send(132, {1, 25, 15, 0, 0, 75, 0, 0, 0}), 0x0300);
    EXPECT_EQ(drive().position(), 1150u);
    EXPECT_EQ(send(128), 0x8303);  // an unknown command; the play goes on
    drive().eject();
    EXPECT_EQ(play_hsg(0, 10), 0x8102);
    std::uint16_t status = 0;
    input(10, 7, &status);
    EXPECT_EQ(status, 0x8102);
    input(15, 11, &status);
    EXPECT_EQ(status, 0x0100);  // audio status needs no disc
}

TEST_F(CdDriveTest, EjectAndResetByIoctlOutput) {
    play_hsg(0, 1000);
    std::vector<std::uint8_t> reset{2};
    EXPECT_EQ(ioctl(12, reset), 0x0100);
    EXPECT_EQ(drive().audio(), Audio::idle);
    EXPECT_TRUE(drive().has_disc());

    play_hsg(0, 1000);
    std::vector<std::uint8_t> eject{0};
    EXPECT_EQ(ioctl(12, eject), 0x0100);
    EXPECT_FALSE(drive().has_disc());
    std::uint16_t status = 0;
    input(12, 11, &status);
    EXPECT_EQ(status, 0x8102);
    drive().load();  // the same disc goes back in
    EXPECT_EQ(input(10, 7, &status)[2], 3);
    EXPECT_EQ(status, 0x0100);

    std::vector<std::uint8_t> other{5};
    EXPECT_EQ(ioctl(12, other), 0x8103);
}

TEST_F(CdDriveTest, RequestsReachingPastTheFirstMegabyteAreRefused) {
    // A control block whose far address runs past 1 MiB.
    const std::uint16_t status = send(3, {0, 0xF8, 0xFF, 0xFF, 0xFF, 11, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(status, 0x810C);
    // A request header at FFFF:FFF8 is not served at all (nothing to write the status to).
    pc::Registers r;
    r.ax = 0x1510;
    r.cx = pc::kCdDriveLetter;
    r.es = 0xFFFF;
    r.bx = 0xFFF8;
    int86(0x2F, r);
    EXPECT_FALSE(r.carry);
}

TEST_F(CdDriveTest, TheSinkHearsThePlayedSectorsOnTheMachineClock) {
    RecordingSink sink;
    drive().set_sink(&sink);
    run_for(100 * pc::kMillisecond);
    const std::size_t before = sink.frame_count();
    EXPECT_NEAR(static_cast<double>(before), 4410.0, 64.0);
    play_hsg(1000, 75);  // one second of track 2
    const std::size_t start = sink.frame_count();
    run_for(1500 * pc::kMillisecond);
    ASSERT_GE(sink.frame_count(), start + 44100 + 100);
    for (std::size_t i = 0; i < start; ++i)
        ASSERT_EQ(sink.right(i), 0.0f) << i;  // silence before the play
    // Frame n of the play is sample frame 1150 * 588 + n of the disc.
    for (std::size_t n = 0; n < 44100; n += 97) {
        ASSERT_FLOAT_EQ(sink.left(start + n),
                        static_cast<float>((1150u * 588u + n) % 4096) / 4096.0f)
            << n;
        ASSERT_FLOAT_EQ(sink.right(start + n), 0.02f) << n;
    }
    EXPECT_EQ(sink.right(start + 44100), 0.0f);  // then silence again
    // The stream keeps the machine's pace: 1.6 s in all.
    EXPECT_NEAR(static_cast<double>(sink.frame_count()), 1.6 * 44100.0, 64.0);
}

TEST_F(CdDriveTest, PausedAudioIsSilentAndResumesWhereItStopped) {
    RecordingSink sink;
    drive().set_sink(&sink);
    play_hsg(0, 750);
    run_for(500 * pc::kMillisecond);
    send(133);
    const std::size_t paused_at = sink.frame_count();
    const float last = sink.left(paused_at - 1);
    run_for(300 * pc::kMillisecond);
    send(136);
    const std::size_t resumed_at = sink.frame_count();
    for (std::size_t i = paused_at; i < resumed_at; ++i)
        ASSERT_EQ(sink.right(i), 0.0f);
    run_for(100 * pc::kMillisecond);
    const float next = sink.left(resumed_at);
    EXPECT_FLOAT_EQ(next, last + 1.0f / 4096.0f);
}

TEST_F(CdDriveTest, AutoplayStartsTrackOneAtTheFirstTableRead) {
    drive().set_autoplay(true);
    EXPECT_EQ(drive().audio(), Audio::idle);
    input(10, 7);
    EXPECT_EQ(drive().audio(), Audio::playing);
    EXPECT_EQ(drive().position(), 150u);
    EXPECT_EQ(drive().play_end(), 3650u);
    send(133);
    send(133);
    input(10, 7);
    EXPECT_EQ(drive().audio(), Audio::idle);  // once only
}

TEST_F(CdDriveTest, HeldAudioKeepsAutoplayAndPlaysAtTheirStartUntilReleased) {
    RecordingSink sink;
    drive().set_sink(&sink);
    drive().set_autoplay(true);
    drive().hold_audio();
    input(10, 7);  // the table of contents: the autoplay waits
    EXPECT_EQ(drive().audio(), Audio::idle);
    play_hsg(1000, 75);  // a track asked for during the hold
    run_for(300 * pc::kMillisecond);
    EXPECT_EQ(drive().audio(), Audio::playing);
    EXPECT_EQ(drive().position(), 1150u);
    EXPECT_EQ(drive().next_event(), pc::kNever);
    const std::size_t released_at = sink.frame_count();
    for (std::size_t i = 0; i < released_at; ++i)
        ASSERT_EQ(sink.right(i), 0.0f) << i;
    drive().release_audio();
    run_for(100 * pc::kMillisecond);
    // The asked-for play, from its first frame; the autoplay does not replace it.
    ASSERT_GT(sink.frame_count(), released_at + 4000);
    EXPECT_FLOAT_EQ(sink.left(released_at), static_cast<float>((1150u * 588u) % 4096) / 4096.0f);
    EXPECT_EQ(drive().play_end(), 1225u);
}

TEST_F(CdDriveTest, IdleJumpsToTheEndOfThePlay) {
    play_hsg(0, 75);
    const pc::Nanoseconds start = m().clock().now();
    for (int i = 0; i < 1000000 && drive().audio() == Audio::playing; ++i)
        m().idle(10 * pc::kSecond);
    EXPECT_EQ(drive().audio(), Audio::idle);
    EXPECT_LT(m().clock().now(), start + pc::kSecond + pc::kMillisecond);
    EXPECT_EQ(drive().next_event(), pc::kNever);
}

}  // namespace
