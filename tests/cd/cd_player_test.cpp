// The CD half of the CD player and mixer screen on the virtual drive: the player buttons,
// the track labels, the track entry and the display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cd/cd_audio.h"
#include "cd/cd_screen.h"
#include "core/state.h"
#include "pc/cd/cd_drive.h"
#include "pc/cd/mscdex.h"
#include "pc/machine/clock.h"
#include "screens/packed_screens.h"
#include "support/cd_fixture.h"
#include "support/cd_screen_fixture.h"

namespace {

using Audio = pc::CdDrive::Audio;
using Model = pc::SoundBlasterConfig::Model;

// At 75 sectors per second, 1500 sectors is 20 s; track n begins 1500·(n - 1) sectors after
// kCdFirstTrackSector.
constexpr std::uint32_t kTrackSectors = 1500;  // 20 s

// Each test gets the SB16 model bound for the screen and a freshly attached drive; TearDown frees
// the drive letter's table before the base teardown.
class CdPlayerTest : public CdScreenTest {
  protected:
    void SetUp() override {
        CdScreenTest::SetUp();
        bind(Model::sb16);
        drive_ = &pc::attach_cd_drive(machine());
    }
    void TearDown() override {
        cd_free_table(pc::kCdDriveLetter);
        CdScreenTest::TearDown();
    }
    // Puts a disc of `tracks` tracks of 20 s in the drive and probes it as start-up does.
    void insert(int tracks) {
        // Each call replaces the disc object and reprobes with cd_startup(-1), which starts no
        // play, then points the screen at the first drive found.
        disc_ = std::make_unique<FakeDisc>(std::vector<std::uint32_t>(tracks, kTrackSectors));
        drive_->insert(disc_.get());
        cd_startup(-1);
        cd_screen.drive = cd_first_drive();
    }
    // Moves the clock forward by the given seconds and polls once, so the head position is brought
    // up to date.
    void run_for(double seconds) {
        machine().clock().wait_until(machine().clock().now() +
                                     static_cast<pc::Nanoseconds>(seconds * 1e9));
        machine().poll();
    }
    // The track under the head and the seconds into it.
    int track() const {
        // E.g. 4600 sectors past kCdFirstTrackSector gives 4600 / 1500 + 1 = track 4, and 100 / 75
        // ≈ 1.33 s into it.
        return static_cast<int>((drive_->position() - pc::kCdFirstTrackSector) / kTrackSectors) + 1;
    }
    double seconds_into_track() const {
        return ((drive_->position() - pc::kCdFirstTrackSector) % kTrackSectors) / 75.0;
    }
    pc::CdDrive& drive() { return *drive_; }

    pc::CdDrive* drive_ = nullptr;
    std::unique_ptr<FakeDisc> disc_;
};

// '-' with a number plays that track, 'N' goes back and 'O' goes next. 2.5 s into track 5, back
// reaches track 4's start; 3.5 s into track 4, it restarts track 4 instead. Next plays on to the
// lead-out.
TEST_F(CdPlayerTest, PreviousWithinThreeSecondsGoesBackElseRestarts) {
    insert(6);
    cd_action('-', 5);
    run_for(2.5);
    cd_action('N');
    EXPECT_EQ(track(), 4);
    EXPECT_LT(seconds_into_track(), 0.5);
    run_for(3.5);
    cd_action('N');
    EXPECT_EQ(track(), 4);
    EXPECT_LT(seconds_into_track(), 0.5);
    cd_action('O');
    EXPECT_EQ(track(), 5);
    EXPECT_EQ(drive().play_end(), disc_->lead_out());
}

// 'Q' is forward and 'P' rewind. The expected times fit a 15 s jump from the current time in whole
// seconds: 1.2 s becomes 16 s, and 17.0 s rewound becomes 2 s.
TEST_F(CdPlayerTest, ForwardAndRewindMoveFifteenSecondsWithinTheTrack) {
    insert(3);
    cd_action('-', 2);
    run_for(1.2);
    cd_action('Q');
    EXPECT_EQ(track(), 2);
    EXPECT_NEAR(seconds_into_track(), 16.0, 0.1);
    run_for(1.0);
    cd_action('P');
    EXPECT_EQ(track(), 2);
    EXPECT_NEAR(seconds_into_track(), 2.0, 0.1);
}

// Both rewinds fall short of track 1, and the play restarts track 1 from its start rather than
// being refused.
TEST_F(CdPlayerTest, RewindNearTheStartOfTheDiscRestartsTheFirstTrack) {
    // 14.5 s in, the rewound start (0:01.xx) lies before the first track; 5 s in, before
    // the disc.
    for (const double into : {5.0, 14.5}) {
        // Inserting inside the loop gives each case a fresh disc and probe.
        insert(3);
        cd_action('-', 1);
        run_for(into);
        cd_action('P');
        EXPECT_EQ(drive().audio(), Audio::playing) << into << " s in";
        EXPECT_EQ(track(), 1) << into << " s in";
        EXPECT_LT(seconds_into_track(), 0.5) << into << " s in";
        EXPECT_EQ(drive().play_end(), disc_->lead_out());
    }
}

// 10 s remain in track 3, the last, so a 15 s jump would pass the lead-out; the play keeps its
// position and its end.
TEST_F(CdPlayerTest, ForwardInTheLastFifteenSecondsOfTheDiscLeavesThePlayAsItIs) {
    insert(3);
    cd_action('-', 3);
    run_for(10.0);
    cd_action('Q');
    EXPECT_EQ(drive().audio(), Audio::playing);
    EXPECT_EQ(track(), 3);
    EXPECT_NEAR(seconds_into_track(), 10.0, 0.1);
    EXPECT_EQ(drive().play_end(), disc_->lead_out());
    // Paused, it stays paused where it was.
    cd_action('M');
    // 'M' paused the play above; forward does not unpause it or move it.
    cd_action('Q');
    EXPECT_EQ(drive().audio(), Audio::paused);
    EXPECT_NEAR(seconds_into_track(), 10.0, 0.1);
}

// 2 s into track 1, back has no earlier track, so it restarts track 1.
TEST_F(CdPlayerTest, BackInTheFirstSecondsOfTrackOneRestartsIt) {
    insert(3);
    cd_action('-', 1);
    run_for(2.0);
    cd_action('N');
    EXPECT_EQ(drive().audio(), Audio::playing);
    EXPECT_EQ(track(), 1);
    EXPECT_LT(seconds_into_track(), 0.5);
}

TEST_F(CdPlayerTest, AfterTheDiscHasPlayedOutBackAndNextActFromTheLastTrack) {
    insert(3);
    cd_action('-', 3);
    run_for(21.0);
    // 21 s outlasts the 20 s track, so the play has ended by itself.
    ASSERT_EQ(drive().audio(), Audio::idle);
    // Next: there is no track after the last one.
    cd_action('O');
    EXPECT_EQ(drive().audio(), Audio::idle);
    // Back: the head stands at the end of the last track, far from its start.
    cd_action('N');
    // Back measures its three seconds from the track start, so a head at the end of track 3
    // restarts track 3.
    EXPECT_EQ(drive().audio(), Audio::playing);
    EXPECT_EQ(track(), 3);
    EXPECT_LT(seconds_into_track(), 0.5);
    // Played out again, Back within three seconds of the end still restarts track 3.
    run_for(20.5);
    ASSERT_EQ(drive().audio(), Audio::idle);
    cd_action('N');
    EXPECT_EQ(track(), 3);
    EXPECT_EQ(drive().audio(), Audio::playing);
}

TEST_F(CdPlayerTest, EjectAfterStopShowsNoDiscAtOnce) {
    insert(3);
    cd_action('-', 1);
    // Mouse clicks are only handled with mouse_available set.
    core.mouse_available = 1;
    // Two clicks on stop/eject: the first stops the play and resets the drive, the second
    // ejects the disc.
    const int x = 38 * 8, y = 18 * 8;
    input.mouse(0.2, x, y, true);
    input.mouse(0.3, x, y, false);
    input.mouse(0.5, x, y, true);
    input.mouse(0.6, x, y, false);
    input.key(1.5, character_key('x'));
    run_screen();
    EXPECT_FALSE(drive().has_disc());
    ASSERT_GE(input.screens().size(), 1u);
    // The first captured screen must already carry the no-disc caption over its 30 by 3 area at
    // column 47, row 17.
    const TimedInput::Screen& screen = input.screens()[0];
    for (int y_cell = 0; y_cell < 3; ++y_cell) {
        for (int x_cell = 0; x_cell < 30; ++x_cell) {
            ASSERT_EQ(character(screen, 47 + x_cell, 17 + y_cell),
                      cd_captions[caption_no_disc][y_cell][x_cell])
                << "column " << 47 + x_cell << ", row " << 17 + y_cell;
        }
    }
}

// From idle, 'M' plays track 1 and then toggles pause. 'R' first stops, setting cd_countdown to 60
// and keeping the disc, and ejects only on a press while idle.
TEST_F(CdPlayerTest, PlayPausesResumesAndStopEjectsOnlyWhenIdle) {
    insert(3);
    cd_action('M');
    EXPECT_EQ(drive().audio(), Audio::playing);
    EXPECT_EQ(track(), 1);
    run_for(1.0);
    cd_action('M');
    EXPECT_EQ(drive().audio(), Audio::paused);
    cd_action('M');
    EXPECT_EQ(drive().audio(), Audio::playing);
    cd_action('R');
    EXPECT_EQ(drive().audio(), Audio::idle);
    EXPECT_EQ(cd_countdown, 60);
    EXPECT_TRUE(drive().has_disc());
    cd_action('R');
    EXPECT_FALSE(drive().has_disc());
}

// The count at column 77, row 22 shows only for more than 20 tracks; otherwise it stays blank.
TEST_F(CdPlayerTest, TrackLabelsShowTheTracksThatExistAndTheCountBeyondTwenty) {
    const struct {
        int tracks;
        const char* count;
    } discs[] = {{25, "25"}, {20, "  "}, {12, "  "}, {3, "  "}};
    for (const auto& disc : discs) {
        insert(disc.tracks);
        // A fresh TimedInput per disc, set as the machine's host, so keys are queued relative to
        // the current clock.
        input = TimedInput{};
        machine().set_host(&input);
        const double start = machine().clock().now() / 1e9;
        input.key(start + 0.5, character_key('x'));
        input.key(start + 0.6, kKeyEsc);
        run_screen();
        ASSERT_EQ(input.screens().size(), 2u);
        const TimedInput::Screen& screen = input.screens()[0];
        for (int n = 1; n <= 20; ++n) {
            char label[3] = "  ";
            if (n <= disc.tracks) {
                std::snprintf(label, sizeof label, "%2d", n);
            }
            // Labels 1 to 10 sit on row 21 and 11 to 20 on row 23, three columns apart from 47;
            // label 13 sits at column 53, row 23.
            const int row = n <= 10 ? 21 : 23;
            EXPECT_EQ(text(screen, 47 + 3 * ((n - 1) % 10), row, 2), label)
                << disc.tracks << " tracks, label " << n;
        }
        EXPECT_EQ(text(screen, 77, 22, 2), disc.count) << disc.tracks << " tracks";
    }
}

TEST_F(CdPlayerTest, TrackEntryTakesTwoDigitsAndPlaysOnlyATrackOnTheDisc) {
    for (const int tracks : {25, 22}) {
        insert(tracks);
        // The drive is stopped first, so any play seen afterwards comes from the entry.
        drive().stop();
        input = TimedInput{};
        machine().set_host(&input);
        const double start = machine().clock().now() / 1e9;
        // Up from 'A' selects 'S' with a drive; Enter opens the entry.
        input.key(start + 0.2, kKeyUp);
        input.key(start + 0.3, kKeyEnterCode);
        // Three digits typed, but only the last two stay: 123 enters 23, a track only the 25-track
        // disc has.
        input.key(start + 0.4, character_key('1'));
        input.key(start + 0.5, character_key('2'));
        input.key(start + 0.6, character_key('3'));
        input.key(start + 0.7, kKeyEnterCode);
        input.key(start + 1.5, kKeyEsc);
        run_screen();
        // Seven keys are queued and seven screens expected; index 5 is the one before the last
        // Enter.
        ASSERT_EQ(input.screens().size(), 7u);
        EXPECT_EQ(attribute(input.screens()[2], 45, 22) & 0x40, 0x40);
        // Before the last Enter: 23 in the big digits, "TRACK" in the caption.
        const TimedInput::Screen& entered = input.screens()[5];
        EXPECT_EQ(character(entered, 47, 17), cd_big_digits[2][0][0]);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(character(entered, 47 + x, 17 + y), cd_big_digits[2][y][x]);
                EXPECT_EQ(character(entered, 52 + x, 17 + y), cd_big_digits[3][y][x]);
            }
        }
        // Cell 11 of the caption's first row, at column 47 + 11.
        EXPECT_EQ(character(entered, 58, 17), cd_captions[caption_track_entry][0][11]);
        // On the 22-track disc, 23 is refused and the drive does not play.
        if (tracks >= 23) {
            EXPECT_EQ(drive().audio(), Audio::playing);
            EXPECT_EQ(track(), 23);
        } else {
            EXPECT_NE(drive().audio(), Audio::playing);
        }
    }
}

TEST_F(CdPlayerTest, TheDisplayShowsTheTrackAndTheTimeWithinIt) {
    insert(3);
    cd_action('-', 2);
    // 5 s into track 3 (the play goes on to the end of the disc), the screen opens.
    const double start = machine().clock().now() / 1e9 + 25.0;
    // The keys are queued 25 s ahead because run_for moves the clock that far before the screen
    // opens; 25 s from track 2's start is 5 s into track 3.
    input.key(start + 0.5, character_key('x'));
    input.key(start + 0.6, character_key('x'));
    run_for(25.0);
    run_screen();
    ASSERT_EQ(input.screens().size(), 2u);
    const TimedInput::Screen& playing = input.screens()[0];
    // Reads two big digits, at column and column + 5, matching each one cell by cell over 4 by 3
    // cells against digits 0 to 9; a 0 then a 5 read as 5.
    auto number = [&](int column) {
        int value = 0;
        for (const int at : {column, column + 5}) {
            int found = -1;
            for (int d = 0; d < 10; ++d) {
                bool same = true;
                for (int y = 0; y < 3; ++y) {
                    for (int x = 0; x < 4; ++x) {
                        same = same && character(playing, at + x, 17 + y) == cd_big_digits[d][y][x];
                    }
                }
                found = same ? d : found;
            }
            value = found < 0 ? -1 : value * 10 + found;
        }
        return value;
    };
    // Track 3 at column 47, minutes 0 at column 58, seconds 5 at column 68.
    EXPECT_EQ(number(47), 3);
    EXPECT_EQ(number(58), 0);
    EXPECT_EQ(number(68), 5);
    EXPECT_EQ(character(playing, 45, 17), 0x10);  // playing
    EXPECT_EQ(character(playing, 67, 17), 0xFE);
}

}  // namespace
