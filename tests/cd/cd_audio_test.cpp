/*
 * Checks the CD audio layer against a virtual drive: minute/second/frame arithmetic and HSG
 * sectors, start-up probing, track play with offsets in seconds, status and Q channel across
 * pause, resume and stop, and what exit leaves behind. Before each test the fixture resets the
 * layer's globals, attaches a drive and inserts a twelve-track FakeDisc, and it resets again
 * afterwards. Each play test first builds the drive's table with cd_build_table and frees it with
 * cd_free_table at the end. The last test hooks its own interrupt 2Fh handler to see the exact
 * sector a play request carries.
 */
#include "cd/cd_audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/cd/cd_drive.h"
#include "pc/machine/clock.h"
#include "pc/cd/mscdex.h"
#include "pc/dos/physical_memory.h"
#include "pc/machine/services.h"
#include "support/cd_fixture.h"
#include "support/machine_fixture.h"

namespace {

using Audio = pc::CdDrive::Audio;

// Twelve tracks of 3000 sectors (40 s) each: track n starts at 150 + 3000 (n - 1).
std::vector<std::uint32_t> twelve_tracks() {
    // Twelve entries of 3000 sectors; at 75 sectors per second, each track lasts 40 s.
    return std::vector<std::uint32_t>(12, 3000);
}

class CdAudioTest : public MachineTest {
  protected:
    // The layer is reset before the drive is attached, so no global from an earlier test reaches
    // the new drive.
    void SetUp() override {
        MachineTest::SetUp();
        reset_cd_audio();
        drive_ = &pc::attach_cd_drive(machine());
        drive_->insert(&disc_);
    }
    void TearDown() override {
        reset_cd_audio();
        MachineTest::TearDown();
    }
    pc::CdDrive& drive() { return *drive_; }
    int letter() const { return pc::kCdDriveLetter; }
    // Moves the machine clock forward by ns and polls once, so timed drive state catches up before
    // the next check.
    void run_for(pc::Nanoseconds ns) {
        machine().clock().wait_until(machine().clock().now() + ns);
        machine().poll();
    }

    // Declared before drive_ and kept for the fixture's whole life, so the drive's pointer to the
    // disc stays valid through each test.
    FakeDisc disc_{twelve_tracks()};
    pc::CdDrive* drive_ = nullptr;
};

TEST(CdAddress, SubtractionWithBorrowing) {
    const struct {
        CdTime from, minus, expected;
    } kCases[] = {
        {{63, 12, 74}, {0, 2, 0}, {63, 10, 74}},
        {{10, 0, 10}, {3, 59, 20}, {6, 0, 65}},
        {{1, 0, 0}, {0, 0, 1}, {0, 59, 74}},
        {{0, 70, 80}, {0, 0, 0}, {1, 11, 5}},  // carries too
    };
    for (const auto& c : kCases) {
        // Fields are subtracted one by one, leaving out-of-range values for cd_normalise. E.g.
        // 10:00.10 minus 3:59.20 gives 7:-59.-10; the frame borrows to 65, leaving second -60,
        // which borrows to 0 and drops the minute to 6. The last row carries instead: 80 frames
        // become 5 and add a second, and 71 s become 11 and add a minute.
        CdTime t{c.from.minute - c.minus.minute, c.from.second - c.minus.second,
                 c.from.frame - c.minus.frame};
        ASSERT_TRUE(cd_normalise(t));
        EXPECT_EQ(t.minute, c.expected.minute);
        EXPECT_EQ(t.second, c.expected.second);
        EXPECT_EQ(t.frame, c.expected.frame);
    }
    // -13 seconds with no minute to borrow from makes normalise return false.
    CdTime negative{0, 2 - 15, 0};
    EXPECT_FALSE(cd_normalise(negative));
}

// An HSG sector is (minute·60 + second)·75 + frame - 150, so 0:15.25 is 1150 - 150 = 1000. A
// sector count takes no 150 off: 63:10.74 is 3790·75 + 74 = 284324.
TEST(CdAddress, HsgSectorsAndLengths) {
    EXPECT_EQ(cd_hsg_sector({0, 2, 0}), 0);
    EXPECT_EQ(cd_hsg_sector({0, 15, 25}), 1000);
    EXPECT_EQ(cd_hsg_sector({1, 0, 0}), 4350);
    EXPECT_EQ(cd_sector_count({63, 10, 74}), 284324);
    EXPECT_EQ(cd_sector_count({0, 0, 1}), 1);
}

// Track 99 stands for the last track, 12 here; the countdown preset to 60 is zero once the play
// has started.
TEST_F(CdAudioTest, StartupWithTrack99PlaysTheLastTrackToTheEnd) {
    cd_countdown = 60;
    cd_startup(99);
    EXPECT_EQ(cd_present, 1);
    EXPECT_EQ(cd_highest_track, 12);
    EXPECT_EQ(cd_countdown, 0);
    EXPECT_EQ(drive().audio(), Audio::playing);
    EXPECT_EQ(drive().resume_start(), disc_.track_start(12));
    EXPECT_EQ(drive().play_end(), disc_.lead_out());
}

TEST_F(CdAudioTest, StartupWithoutATrackProbesAndPlaysNothing) {
    cd_startup(-1);
    EXPECT_EQ(cd_present, 1);
    EXPECT_EQ(cd_highest_track, 12);
    EXPECT_EQ(drive().audio(), Audio::idle);
}

// With the disc ejected the extension is still found (cd_present 1), but no track count is read; a
// machine rebuilt without extensions clears cd_present.
TEST_F(CdAudioTest, StartupFindsNoDriveOrNoDisc) {
    drive().eject();
    cd_startup(3);
    EXPECT_EQ(cd_present, 1);
    EXPECT_EQ(cd_highest_track, -1);
    EXPECT_EQ(drive().audio(), Audio::idle);

    rebuild(pc::MachineConfig{});  // no extensions at all
    cd_startup(3);
    EXPECT_EQ(cd_present, 0);
    EXPECT_EQ(cd_highest_track, -1);
}

TEST_F(CdAudioTest, TheFirstTrackPlaysToTheLeadOut) {
    ASSERT_NE(cd_build_table(letter()), nullptr);
    // Bit 0x8000 of the returned status is the error bit, so clear means the play was taken. Track
    // 1 begins at sector 150.
    EXPECT_EQ(cd_play_track(letter(), 1, 0) & 0x8000, 0);
    EXPECT_EQ(drive().resume_start(), 150u);
    EXPECT_EQ(drive().play_end(), disc_.lead_out());
    cd_free_table(letter());
}

TEST_F(CdAudioTest, TracksOutsideTheDiscPlayNothing) {
    ASSERT_NE(cd_build_table(letter()), nullptr);
    // 99 is special only to cd_startup; here, like 0, negatives and 13 on, it returns 0xFFFF and
    // starts nothing.
    for (int track : {0, -1, 13, 14, 99}) {
        EXPECT_EQ(cd_play_track(letter(), track, 0), 0xFFFF) << track;
        EXPECT_EQ(drive().audio(), Audio::idle) << track;
    }
    // No table, or a drive without a disc: nothing either.
    cd_free_table(letter());
    // With the table freed, the play is refused; after the eject, building the table fails too.
    EXPECT_EQ(cd_play_track(letter(), 2, 0), 0xFFFF);
    drive().eject();
    EXPECT_EQ(cd_build_table(letter()), nullptr);
    EXPECT_EQ(cd_play_track(letter(), 2, 0), 0xFFFF);
}

TEST_F(CdAudioTest, OffsetsMoveTheStartAndStayOnTheDisc) {
    ASSERT_NE(cd_build_table(letter()), nullptr);
    // Offsets are seconds at 75 sectors each: +15 is 1125 sectors past track 3's start, and -15
    // reaches back into track 2.
    cd_play_track(letter(), 3, 15);
    EXPECT_EQ(drive().resume_start(), disc_.track_start(3) + 15 * 75);
    EXPECT_EQ(drive().play_end(), disc_.lead_out());
    cd_play_track(letter(), 3, -15);  // into the end of track 2
    EXPECT_EQ(drive().resume_start(), disc_.track_start(3) - 15 * 75);
    // Before the start of the disc, or past its end: nothing.
    drive().reset();
    // The reset makes the idle check below reflect only these refusals. -15 from track 1 lands
    // before sector 150; +41 into the 40 s track 12 lands past the lead-out.
    EXPECT_EQ(cd_play_track(letter(), 1, -15), 0xFFFF);
    EXPECT_EQ(cd_play_track(letter(), 12, 41), 0xFFFF);
    EXPECT_EQ(drive().audio(), Audio::idle);
    cd_free_table(letter());
}

TEST_F(CdAudioTest, StatusBitsAndQChannelThroughPauseResumeStop) {
    ASSERT_NE(cd_build_table(letter()), nullptr);
    cd_play_track(letter(), 2, 0);
    // 3.1 s into track 2, the Q channel gives track 2 and a time within the track of 0:03.
    run_for(3 * pc::kSecond + 100 * pc::kMillisecond);
    EXPECT_EQ(cd_status(letter()), cd_ready | cd_playing);
    CdQChannel q{};
    EXPECT_EQ(cd_qchannel(letter(), q) & 0x8000, 0);
    EXPECT_EQ(q.track, 0x02);
    EXPECT_EQ(q.minute, 0);
    EXPECT_EQ(q.second, 3);

    // A pause holds the position: two seconds paused still read 3, and one second after resume
    // reads 4.
    cd_pause(letter());
    EXPECT_EQ(cd_status(letter()), cd_ready | cd_paused);
    run_for(2 * pc::kSecond);
    cd_qchannel(letter(), q);
    EXPECT_EQ(q.second, 3);

    cd_resume(letter());
    EXPECT_EQ(cd_status(letter()), cd_ready | cd_playing);
    run_for(pc::kSecond);
    cd_qchannel(letter(), q);
    EXPECT_EQ(q.second, 4);

    cd_stop(letter());
    EXPECT_EQ(cd_status(letter()), cd_ready);
    EXPECT_EQ(drive().audio(), Audio::idle);
    // With the play stopped nothing is left to resume, so the error bit is set; pause on an idle
    // drive returns 0.
    EXPECT_EQ(cd_resume(letter()) & 0x8000, 0x8000);  // nothing left to resume
    EXPECT_EQ(cd_pause(letter()), 0);                 // nothing playing

    // A stop of a paused play ends it too.
    cd_play_track(letter(), 4, 0);
    cd_pause(letter());
    cd_stop(letter());
    EXPECT_EQ(drive().audio(), Audio::idle);
    cd_free_table(letter());
}

// A paused play on track 2, then a table rebuilt over the existing one and a play of track 5,
// which replaces the paused play.
TEST_F(CdAudioTest, AnotherPlayStopsTheRunningOne) {
    ASSERT_NE(cd_build_table(letter()), nullptr);
    cd_play_track(letter(), 2, 0);
    run_for(pc::kSecond);
    cd_pause(letter());
    cd_build_table(letter());
    cd_play_track(letter(), 5, 0);
    EXPECT_EQ(cd_status(letter()), cd_ready | cd_playing);
    EXPECT_EQ(drive().resume_start(), disc_.track_start(5));
    cd_free_table(letter());
}

// When idle, exit ejects the disc.
TEST_F(CdAudioTest, ExitEjectsWhenIdle) {
    cd_startup(-1);
    cd_exit();
    EXPECT_FALSE(drive().has_disc());
}

// When playing, exit stops and resets the drive instead of ejecting, and the reset brings the head
// back to sector 150.
TEST_F(CdAudioTest, ExitStopsAndResetsWhenPlaying) {
    cd_startup(4);
    run_for(pc::kSecond);
    cd_exit();
    EXPECT_TRUE(drive().has_disc());
    EXPECT_EQ(drive().audio(), Audio::idle);
    EXPECT_EQ(drive().position(), 150u);  // the reset put the head back
}

// With cd_present cleared, exit leaves the drive and its disc alone.
TEST_F(CdAudioTest, ExitDoesNothingWithoutADrive) {
    cd_startup(-1);
    cd_present = 0;
    cd_exit();
    EXPECT_TRUE(drive().has_disc());
}

// A drive whose disc holds tracks 3 to 5 only; it records the play requests it gets.
struct NarrowDrive {
    // The start sector of every play request (command 132), in order.
    static inline std::vector<std::uint32_t> plays;
    // AX=1500h gets one drive (BX) at letter 3 (CX). Any other call reads a request header at
    // ES:BX: byte 2 is the command, bytes 3 and 4 take the status, always 0x0100. Command 3 fills
    // the control block whose offset and segment are at bytes 14 to 17.
    static void handler(pc::Registers& r) {
        if (r.ax == 0x1500) {
            r.bx = 1;
            r.cx = 3;
            return;
        }
        std::uint8_t* request = pc::machine().memory().at(r.es, r.bx);
        std::uint16_t status = 0x0100;
        if (request[2] == 3) {
            std::uint8_t* block = pc::machine().memory().at(
                static_cast<std::uint16_t>(request[16] | request[17] << 8),
                static_cast<std::uint16_t>(request[14] | request[15] << 8));
            if (block[0] == 10) {
                // Code 10: lowest track 3, highest 5, then the lead-out as frame, second and
                // minute.
                const std::uint8_t info[] = {10, 3, 5, 0, 0, 10, 0};  // lead-out 10:00.00
                std::memcpy(block, info, sizeof info);
            } else if (block[0] == 11) {
                block[2] = 0;
                block[3] = 0;
                // Code 11 gives a start of frame 0, second 0, minute n - 2, so track 5 starts at
                // 3:00.00.
                block[4] = static_cast<std::uint8_t>(block[1] - 2);  // track n at (n - 2):00.00
            } else if (block[0] == 12 || block[0] == 15) {
                std::memset(block + 1, 0, block[0] == 12 ? 10 : 10);
            }
        } else if (request[2] == 132) {
            plays.push_back(
                static_cast<std::uint32_t>(request[14] | request[15] << 8 | request[16] << 16));
        }
        request[3] = static_cast<std::uint8_t>(status & 0xFF);
        request[4] = static_cast<std::uint8_t>(status >> 8);
    }
};

TEST_F(CdAudioTest, TracksAboveTheHighestAreRefusedWhenTheLowestIsNotOne) {
    // The machine is rebuilt without the virtual drive's extension, so every call reaches this
    // handler.
    rebuild(pc::MachineConfig{});
    setvect(0x2F, NarrowDrive::handler);
    NarrowDrive::plays.clear();
    ASSERT_NE(cd_build_table(3), nullptr);
    // Track 6 above the highest and track 2 below the lowest are both refused before any play
    // request is sent.
    EXPECT_EQ(cd_play_track(3, 6, 0), 0xFFFF);
    EXPECT_EQ(cd_play_track(3, 2, 0), 0xFFFF);
    EXPECT_TRUE(NarrowDrive::plays.empty());
    EXPECT_EQ(cd_play_track(3, 5, 0), 0x0100);
    // Track 5 at 3:00.00 is HSG sector (180 - 2) * 75.
    ASSERT_EQ(NarrowDrive::plays.size(), 1u);
    // 3:00.00 is 180·75 - 150 = 13350 = 178·75.
    EXPECT_EQ(NarrowDrive::plays[0], 178u * 75u);
    cd_free_table(3);
}

}  // namespace
