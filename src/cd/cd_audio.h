// Audio CD control through the CD-ROM extensions (interrupt 2Fh, function group 15h), and
// the CD player and mixer screen that drives it.
#pragma once

#include <cstdint>

// The 7-byte audio-disc-info control block (code 10): lowest track, highest track, lead-out
// address (frame, second, minute, 0).
struct CdDiscInfo {
    std::uint8_t code;
    std::uint8_t lowest_track;
    std::uint8_t highest_track;
    std::uint8_t lead_out[4];
};

// The 7-byte audio-track-info control block (code 11): track number, start address
// (frame, second, minute, 0), track control.
struct CdTrackInfo {
    std::uint8_t code;
    std::uint8_t track;
    std::uint8_t start[4];
    std::uint8_t control;
};

// The 11-byte audio-Q-channel-info control block (code 12).
struct CdQChannel {
    std::uint8_t code;
    std::uint8_t control_adr;
    std::uint8_t track;  // BCD
    std::uint8_t index;
    std::uint8_t minute;  // within the track
    std::uint8_t second;
    std::uint8_t frame;
    std::uint8_t zero;
    std::uint8_t disc_minute;
    std::uint8_t disc_second;
    std::uint8_t disc_frame;
};

// A drive's disc record: the disc-info block and its track table (null when none).
struct CdDisc {
    CdDiscInfo info;
    CdTrackInfo* tracks;
};

// An address or a length in minutes, seconds and frames (75 frames per second).
struct CdTime {
    int minute = 0;
    int second = 0;
    int frame = 0;
};
// Brings the frames into 0..74 and the seconds into 0..59, carrying into and borrowing
// from the next field; false when the minute ends up negative.
bool cd_normalise(CdTime& time);
// The HSG sector of an address: (minute * 60 + second - 2) * 75 + frame.
std::int32_t cd_hsg_sector(const CdTime& address);
// The sectors of a length: (minute * 60 + second) * 75 + frame.
std::int32_t cd_sector_count(const CdTime& length);

// Status word bits of a drive.
constexpr std::uint16_t cd_ready = 1;
constexpr std::uint16_t cd_playing = 2;
constexpr std::uint16_t cd_paused = 4;

// Set by the start-up probe (0 when no drive); -1 until the highest track is known.
extern std::int16_t cd_present;
extern std::int16_t cd_highest_track;
// The CD display's countdown, shared with the screen: 60 after a stop with drive reset,
// cleared by every play.
extern int cd_countdown;

int cd_first_drive();
std::uint16_t cd_status(int drive);
std::uint16_t cd_refresh(int drive, std::uint32_t& start, std::uint32_t& end);
std::uint16_t cd_disc_info(int drive, CdDiscInfo& block);
int cd_disc_info_retry(int drive);
std::uint16_t cd_track_info(int drive, int track, CdTrackInfo& block);
std::uint16_t cd_qchannel(int drive, CdQChannel& block);
CdDisc* cd_build_table(int drive);
void cd_free_table(int drive);
std::uint16_t cd_play_track(int drive, int track, int offset_seconds);
std::uint16_t cd_pause(int drive);
std::uint16_t cd_resume(int drive);
std::uint16_t cd_stop(int drive);
std::uint16_t cd_reset(int drive);
std::uint16_t cd_eject(int drive);

void cd_startup(int track);
void cd_exit();

// The CD player and mixer screen (C key).
void cd_mixer_screen();

// Back to the start-up values (tests start clean).
void reset_cd_audio();
