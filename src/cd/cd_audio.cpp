// Audio CD control: no CD-ROM extensions yet, so every operation finds no drive.
#include "cd/cd_audio.h"

std::int16_t cd_present = 0;
std::int16_t cd_highest_track = -1;
int cd_countdown = 0;

int cd_first_drive() { return 0; }
std::uint16_t cd_status(int) { return 0; }
std::uint16_t cd_refresh(int, std::uint32_t& start, std::uint32_t& end) {
    start = end = 0;
    return 0;
}
std::uint16_t cd_disc_info(int, CdDiscInfo&) { return 0x8000; }
int cd_disc_info_retry(int) { return 0; }
std::uint16_t cd_track_info(int, int, CdTrackInfo&) { return 0x8000; }
std::uint16_t cd_qchannel(int, CdQChannel&) { return 0x8000; }
CdDisc* cd_build_table(int) { return nullptr; }
void cd_free_table(int) {}
std::uint16_t cd_play_track(int, int, int) { return 0xFFFF; }
std::uint16_t cd_pause(int) { return 0; }
std::uint16_t cd_resume(int) { return 0; }
std::uint16_t cd_stop(int) { return 0; }
std::uint16_t cd_reset(int) { return 0; }
std::uint16_t cd_eject(int) { return 0; }
void cd_startup(int) {}
void cd_exit() {}
void reset_cd_audio() {
    cd_present = 0;
    cd_highest_track = -1;
    cd_countdown = 0;
}
