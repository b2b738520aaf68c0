// The CD half of the CD screen: the display of track and time, the track buttons' labels,
// the two-digit track entry and the player buttons M..S.
#include "audio/audio.h"
#include "cd/cd_audio.h"
#include "cd/cd_screen.h"
#include "pc/machine/services.h"

namespace {

constexpr std::uint32_t kUpdateTicks = 5;
constexpr int kNoDiscRetry = 1;  // the countdown value from which the disc is checked again
constexpr int kStopCountdown = 60;
constexpr int kPlaySymbolColumn = 44;
constexpr int kTrackCountColumn = 77;
constexpr int kTracksPerRow = 10;
constexpr int kEscape = 27;
constexpr int kEnter = 13;

int from_bcd(std::uint8_t value) {
    return (value >> 4) * 10 + (value & 0x0F);
}

int capped(int value) {
    return value > 99 ? 99 : value;
}

// A number of 0..99 right-aligned in two cells.
void draw_two_cells(int column, int row, int value) {
    const char text[3] = {value >= 10 ? static_cast<char>('0' + value / 10) : ' ',
                          static_cast<char>('0' + value % 10), '\0'};
    draw_text_at(column, row, text);
}

void draw_play_symbol(const char* symbol) {
    draw_text_at(kPlaySymbolColumn, kCdDisplayRow, symbol);
}

// Labels the track buttons of the tracks 1..highest (up to 20), and writes the number of
// tracks at the right of the grid when there are more than 20; 0 blanks them all.
void draw_track_labels(int highest) {
    for (int track = 1; track <= 2 * kTracksPerRow; ++track) {
        const int row = kTrackLabelRow + (track > kTracksPerRow ? 2 : 0);
        const int column = kTrackColumn + 3 * ((track - 1) % kTracksPerRow);
        if (track <= highest) {
            draw_two_cells(column, row, track);
        } else {
            draw_text_at(column, row, "  ");
        }
    }
    if (highest > 2 * kTracksPerRow) {
        draw_two_cells(kTrackCountColumn, kTrackCountRow, capped(highest));
    } else {
        draw_text_at(kTrackCountColumn, kTrackCountRow, "  ");
    }
}

// Track and time of the play in progress: track, minutes and seconds within the track.
void draw_play_position(std::uint16_t status) {
    CdQChannel q{};
    cd_qchannel(cd_screen.drive, q);
    for (int row = kCdDisplayRow; row < kCdDisplayRow + 3; ++row) {
        draw_text_at(kTrackColumn, row, "                              ");
    }
    draw_text_at(67, kCdDisplayRow, "\xFE");
    draw_text_at(67, kCdDisplayRow + 1, "\xFE");
    draw_play_symbol((status & cd_paused) != 0 ? "\xDD\xDE" : " \x10");
    draw_two_digits(kTrackColumn, capped(from_bcd(q.track)));
    draw_two_digits(kMinuteColumn, capped(q.minute));
    draw_two_digits(kSecondColumn, capped(q.second));
}

constexpr std::uint8_t kLeadOutTrack = 0xAA;
constexpr std::uint16_t kNothingPlayed = 0xFFFF;

bool failed_request(std::uint16_t status) {
    return (status & 0x8000) != 0;
}

// Where the head is, from the Q-channel.
struct Position {
    int track = 0;
    int seconds = 0;          // into the track
    bool near_start = false;  // within its first three seconds
};

// Reads the Q-channel position. Once the disc has played out the head is in the lead-out
// (track AAh): it then counts as the end of the disc's last track.
Position read_position(const CdDisc* disc) {
    CdQChannel q{};
    cd_qchannel(cd_screen.drive, q);
    Position at;
    if (q.track == kLeadOutTrack && disc != nullptr) {
        at.track = disc->info.highest_track;
        CdTrackInfo last{};
        if (!failed_request(cd_track_info(cd_screen.drive, at.track, last))) {
            const std::uint8_t* end = disc->info.lead_out;
            at.seconds = (end[2] - last.start[2]) * 60 + end[1] - last.start[1];
        }
    } else {
        at.track = from_bcd(q.track);
        at.seconds = q.minute * 60 + q.second;
    }
    at.near_start = at.seconds < 3;
    return at;
}

std::uint16_t play(int track, int offset_seconds) {
    cd_countdown = 0;
    return cd_play_track(cd_screen.drive, track, offset_seconds);
}

}  // namespace

void cd_display_update() {
    const std::uint32_t now = bios_ticks();
    // The tick count restarts at midnight: a count below the last one is a new day.
    if (!cd_screen.update_now && now >= cd_screen.last_update &&
        now - cd_screen.last_update < kUpdateTicks) {
        return;
    }
    cd_screen.update_now = false;
    cd_screen.last_update = now;
    const int drive = cd_screen.drive;
    cd_build_table(drive);
    if (cd_countdown > kNoDiscRetry) {
        --cd_countdown;
    }
    if (cd_countdown <= kNoDiscRetry && cd_disc_info_retry(drive) == 0) {
        draw_caption(caption_no_disc);
        cd_highest_track = -1;
        draw_play_symbol("  ");
        draw_track_labels(0);
        return;
    }
    if (cd_highest_track == -1) {
        CdDiscInfo info{};
        cd_disc_info(drive, info);
        if (info.highest_track != 0) {
            cd_highest_track = info.highest_track;
            draw_track_labels(cd_highest_track);
            cd_countdown = 0;
        }
    }
    const std::uint16_t status = cd_status(drive);
    if (cd_countdown == 0 && (status & (cd_playing | cd_paused)) != 0) {
        draw_play_position(status);
        return;
    }
    if (cd_countdown == 0) {
        cd_countdown = 1;
    }
    draw_caption(caption_stopped);
    draw_play_symbol("  ");
}

void track_entry() {
    if (cd_present == 0 || cd_highest_track <= 0) {
        return;
    }
    draw_caption(caption_track_entry);
    int number = 0;
    for (;;) {
        int left = 0, right = 0;
        if (measure_levels(left, right) != 0) {
            draw_vu(left, kVuLeftRow);
            draw_vu(right, kVuRightRow);
        }
        if (!bios_key_ready()) {
            continue;
        }
        const int key = bios_read_key() & 0xFF;
        if (key == kEscape) {
            return;
        }
        if (key == kEnter) {
            if (number >= 1 && number <= cd_highest_track) {
                cd_build_table(cd_screen.drive);
                play(number, 0);
            }
            return;
        }
        if (key >= '0' && key <= '9') {
            number = (number % 10) * 10 + (key - '0');
            draw_two_digits(kTrackColumn, number);
        }
    }
}

void cd_action(char letter, int track) {
    const int drive = cd_screen.drive;
    if (letter != 'R' && letter != 'S') {
        cd_countdown = 0;
    }
    const CdDisc* disc = cd_build_table(drive);
    switch (letter) {
        case 'M': {
            const std::uint16_t status = cd_status(drive);
            if ((status & cd_paused) != 0) {
                cd_resume(drive);
            } else if ((status & cd_playing) != 0) {
                cd_pause(drive);
            } else {
                play(1, 0);
            }
            break;
        }
        case 'N': {
            const Position at = read_position(disc);
            // Back from the start of the first track restarts it.
            const bool first = disc != nullptr && at.track <= disc->info.lowest_track;
            play(at.near_start && !first ? at.track - 1 : at.track, 0);
            break;
        }
        case 'O':
            play(read_position(disc).track + 1, 0);
            break;
        case 'P': {
            // A rewind to before the first track goes to its start. (Within the first
            // seconds of a later track it goes back into the one before, as a player does.)
            const Position at = read_position(disc);
            if (play(at.track, at.seconds - 15) == kNothingPlayed) {
                play(at.track, 0);
            }
            break;
        }
        case 'Q': {
            // Past the end of the disc nothing is played: the play goes on as it was.
            const Position at = read_position(disc);
            play(at.track, at.seconds + 15);
            break;
        }
        case 'R':
            if ((cd_status(drive) & (cd_playing | cd_paused)) != 0) {
                cd_stop(drive);
                cd_reset(drive);
                cd_countdown = kStopCountdown;
            } else {
                cd_eject(drive);
                // The countdown gives a reset drive time to read its disc again; an empty
                // drive has none to read, so the display says so at once.
                cd_countdown = 0;
                cd_screen.update_now = true;
            }
            break;
        case 'S':
            track_entry();
            break;
        case '-':
            play(track, 0);
            break;
        default:
            break;
    }
}
