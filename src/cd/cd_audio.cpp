// Audio CD control through the CD-ROM extensions: device-driver requests sent with
// interrupt 2Fh function 1510h, a status word and a track table per drive.
#include "cd/cd_audio.h"

#include <cstring>
#include <new>

#include "pc/machine/services.h"

std::int16_t cd_present = 0;
std::int16_t cd_highest_track = -1;
int cd_countdown = 0;

namespace {

// Control blocks are copied byte for byte into and out of the request, so these structs must have
// no padding and exactly the sizes the driver reads.
static_assert(sizeof(CdDiscInfo) == 7 && sizeof(CdTrackInfo) == 7 && sizeof(CdQChannel) == 11);

constexpr std::uint8_t kMultiplexVector = 0x2F;
constexpr int kDriveCount = 26;

// Request status word bits.
constexpr std::uint16_t kError = 0x8000;
// cd_refresh reads kBusy as "audio is playing". kDone tells a driver-reported error (error and
// done) from a request that never reached the driver (error alone).
constexpr std::uint16_t kBusy = 0x0200;
constexpr std::uint16_t kDone = 0x0100;

// Request commands and control codes.
constexpr std::uint8_t kIoctlInput = 3, kIoctlOutput = 12, kPlayAudio = 132, kStopAudio = 133,
                       kResumeAudio = 136;
constexpr std::uint8_t kDiscInfoCode = 10, kTrackInfoCode = 11, kQChannelCode = 12,
                       kAudioStatusCode = 15;
constexpr std::uint8_t kEjectCode = 0, kResetCode = 2;

// Goes in byte 0 of every request; play requests put their own fields from byte 13 on.
constexpr std::uint8_t kHeaderLength = 13;
constexpr int kFramesPerSecond = 75;

// The status word holds only cd_ready, cd_playing and cd_paused. It and the disc record persist
// between calls until reset_cd_audio clears them.
struct DriveState {
    std::uint16_t status = 0;
    CdDisc disc{};
};

DriveState drives[kDriveCount];

// Any drive number, negative ones too, is wrapped into the 26 slots by unsigned modulo, so the
// index stays in range; drive 27 shares the slot of drive 1.
DriveState& state(int drive) {
    return drives[static_cast<unsigned>(drive) % kDriveCount];
}

// The request and its control block live in a conventional-memory block for the length
// of one call: request at offset 0, control block at offset 32.
constexpr std::uint16_t kBlockOffset = 32;
// Three 16-byte paragraphs give 48 bytes, which leaves 16 bytes for a control block at offset 32:
// enough for the largest, the 11-byte Q-channel block.
constexpr std::uint16_t kParagraphs = 3;

// Owns one conventional-memory block for a single driver request and frees it when it goes out of
// scope.
class Request {
  public:
    // If the allocation fails, bytes_ stays null: every put and copy does nothing and send reports
    // kError without kDone.
    Request(int drive, std::uint8_t command) : drive_(drive) {
        std::uint16_t largest = 0;
        segment_ = dos_allocate(kParagraphs, &largest);
        if (segment_ != 0) {
            bytes_ = real_pointer(segment_, 0);
            // Zeroing leaves every header field not written below at 0.
            std::memset(bytes_, 0, kParagraphs * 16);
            bytes_[0] = kHeaderLength;
            // Byte 1 holds the drive number and byte 2 the command; the driver writes its status
            // word back into bytes 3..4.
            bytes_[1] = static_cast<std::uint8_t>(drive);
            bytes_[2] = command;
        }
    }
    ~Request() {
        if (segment_ != 0)
            dos_free(segment_);
    }
    // A copy would free the same segment a second time.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // An IOCTL request carrying a control block of `length` bytes copied from `block`.
    void set_block(const void* block, std::uint16_t length) {
        if (bytes_ == nullptr)
            return;
        // `length` must not exceed 16, the room after kBlockOffset.
        std::memcpy(bytes_ + kBlockOffset, block, length);
        // The transfer address is written as offset then segment, followed by the block length.
        put16(14, kBlockOffset);
        put16(16, segment_);
        put16(18, length);
    }
    void copy_block_out(void* block, std::uint16_t length) const {
        if (bytes_ != nullptr)
            std::memcpy(block, bytes_ + kBlockOffset, length);
    }
    void put8(int at, std::uint8_t value) {
        if (bytes_ != nullptr)
            bytes_[at] = value;
    }
    // Little-endian, low byte first.
    void put16(int at, std::uint16_t value) {
        put8(at, static_cast<std::uint8_t>(value & 0xFF));
        put8(at + 1, static_cast<std::uint8_t>(value >> 8));
    }
    void put32(int at, std::uint32_t value) {
        put16(at, static_cast<std::uint16_t>(value & 0xFFFF));
        put16(at + 2, static_cast<std::uint16_t>(value >> 16));
    }
    // Sends the request; the status word the driver wrote (error without done when the
    // request could not be made at all).
    std::uint16_t send() {
        if (bytes_ == nullptr)
            return kError;
        // Function 1510h takes the drive in CX and the request at ES:BX.
        pc::Registers registers;
        registers.ax = 0x1510;
        registers.cx = static_cast<std::uint16_t>(drive_);
        registers.es = segment_;
        registers.bx = 0;
        int86(kMultiplexVector, registers);
        // A set carry flag means the call itself failed; it is reported as error without done, so
        // not_done holds for it.
        if (registers.carry)
            return kError;
        return static_cast<std::uint16_t>(bytes_[3] | bytes_[4] << 8);
    }

  private:
    int drive_;
    std::uint16_t segment_ = 0;
    std::uint8_t* bytes_ = nullptr;
};

bool failed(std::uint16_t status) {
    return (status & kError) != 0;
}

// The error bit without the done bit: the request did not reach the drive.
bool not_done(std::uint16_t status) {
    return (status & kError) != 0 && (status & kDone) == 0;
}

// The block is copied back even after a failed request, so the caller sees whatever the driver
// left in it. If no memory could be allocated, the block is left unchanged.
std::uint16_t ioctl_input(int drive, void* block, std::uint16_t length) {
    Request request(drive, kIoctlInput);
    request.set_block(block, length);
    const std::uint16_t status = request.send();
    request.copy_block_out(block, length);
    return status;
}

// Sends a one-byte control block holding only the IOCTL output code.
std::uint16_t ioctl_output(int drive, std::uint8_t code) {
    Request request(drive, kIoctlOutput);
    request.set_block(&code, 1);
    return request.send();
}

std::uint16_t simple_request(int drive, std::uint8_t command) {
    Request request(drive, command);
    return request.send();
}

// cd_ready is set only by a status that is done and not in error; any other status clears it.
// Every disc-info or Q-channel read therefore updates readiness.
void note_ready(int drive, std::uint16_t status) {
    std::uint16_t& word = state(drive).status;
    if (!failed(status) && (status & kDone) != 0)
        word |= cd_ready;
    else
        word &= static_cast<std::uint16_t>(~cd_ready);
}

// The stored bytes run frame, second, minute; for example {5, 30, 2, 0} becomes 2:30.05.
CdTime address_of(const std::uint8_t* address) {
    return {address[2], address[1], address[0]};
}

// Tracks 1..12 give 12. A highest track below the lowest gives 0 or less.
int track_count(const CdDiscInfo& info) {
    return info.highest_track - info.lowest_track + 1;
}

// The number of drives and the first drive letter (call 1500h).
void drive_count(std::uint16_t& count, std::uint16_t& first) {
    pc::Registers registers;
    registers.ax = 0x1500;
    // BX is cleared first, so the count stays 0 when the call leaves BX alone.
    registers.bx = 0;
    int86(kMultiplexVector, registers);
    count = registers.bx;
    first = registers.cx;
}

}  // namespace

bool cd_normalise(CdTime& time) {
    // Floor division with carry. Frame 80 becomes frame 5 with one second added. Frame -5 with
    // second 10 becomes frame 70 with second 9.
    const auto floor_split = [](int& low, int& high, int base) {
        int carry = low / base;
        low %= base;
        if (low < 0) {
            low += base;
            --carry;
        }
        high += carry;
    };
    floor_split(time.frame, time.second, kFramesPerSecond);
    floor_split(time.second, time.minute, 60);
    return time.minute >= 0;
}

std::int32_t cd_hsg_sector(const CdTime& address) {
    // HSG sectors start at 0:02.00, so 0:02.00 gives 0 and 1:00.00 gives 58 x 75 = 4350.
    return (address.minute * 60 + address.second - 2) * kFramesPerSecond + address.frame;
}

std::int32_t cd_sector_count(const CdTime& length) {
    // With no two-second offset, 0:03.10 gives 3 x 75 + 10 = 235.
    return (length.minute * 60 + length.second) * kFramesPerSecond + length.frame;
}

// The drive count is ignored, so this returns whatever CX held.
int cd_first_drive() {
    std::uint16_t count = 0, first = 0;
    drive_count(count, first);
    return first;
}

// Only the status bits matter here; the play positions are discarded.
std::uint16_t cd_status(int drive) {
    std::uint32_t start = 0, end = 0;
    cd_refresh(drive, start, end);
    return state(drive).status;
}

std::uint16_t cd_refresh(int drive, std::uint32_t& start, std::uint32_t& end) {
    // This first Q-channel read updates cd_ready and gives the position the loop below compares
    // against.
    CdQChannel q{};
    cd_qchannel(drive, q);

    // Byte 0 carries the audio-status code; the rest are zero until the driver fills them.
    std::uint8_t block[11] = {kAudioStatusCode};
    const std::uint16_t status = ioctl_input(drive, block, sizeof block);
    bool playing = (status & kBusy) != 0;
    const std::uint16_t audio_status = static_cast<std::uint16_t>(block[1] | block[2] << 8);
    const bool paused = (audio_status & 1) != 0;

    std::uint16_t& word = state(drive).status;
    // Only cd_ready survives: the playing and paused bits are worked out again on every refresh.
    word &= cd_ready;
    if ((word & cd_ready) != 0 && !playing && !paused) {
        // A drive that does not report its play: see whether the disc is moving.
        const int before = (q.minute * 60 + q.second) * kFramesPerSecond + q.frame;
        // Up to four more reads. Play is assumed once the position within the track has moved by
        // at least one second, for example 1:10.00 and then 1:11.00.
        for (int attempt = 0; attempt < 4 && !playing; ++attempt) {
            CdQChannel later{};
            cd_qchannel(drive, later);
            const int now = (later.minute * 60 + later.second) * kFramesPerSecond + later.frame;
            playing = now >= before + kFramesPerSecond;
        }
    }
    if (playing)
        word |= cd_playing;
    if (paused)
        word |= cd_paused;
    // The start and end of the current play are 32-bit little-endian values in bytes 3..6 and
    // 7..10.
    start =
        block[3] | block[4] << 8 | std::uint32_t{block[5]} << 16 | std::uint32_t{block[6]} << 24;
    end = block[7] | block[8] << 8 | std::uint32_t{block[9]} << 16 | std::uint32_t{block[10]} << 24;
    // Returns the driver's audio-status word, not the request status.
    return audio_status;
}

std::uint16_t cd_disc_info(int drive, CdDiscInfo& block) {
    block.code = kDiscInfoCode;
    const std::uint16_t status = ioctl_input(drive, &block, sizeof block);
    note_ready(drive, status);
    return status;
}

// Returns 1 on the first success and 0 after five failures; each try also updates cd_ready.
int cd_disc_info_retry(int drive) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!failed(cd_disc_info(drive, state(drive).disc.info)))
            return 1;
    }
    return 0;
}

// Unlike the disc-info and Q-channel reads, this leaves cd_ready untouched.
std::uint16_t cd_track_info(int drive, int track, CdTrackInfo& block) {
    block.code = kTrackInfoCode;
    block.track = static_cast<std::uint8_t>(track);
    return ioctl_input(drive, &block, sizeof block);
}

std::uint16_t cd_qchannel(int drive, CdQChannel& block) {
    block.code = kQChannelCode;
    const std::uint16_t status = ioctl_input(drive, &block, sizeof block);
    note_ready(drive, status);
    return status;
}

// Frees any earlier table first, so repeated calls do not leak.
CdDisc* cd_build_table(int drive) {
    cd_free_table(drive);
    CdDisc& disc = state(drive).disc;
    if (failed(cd_disc_info(drive, disc.info)))
        return nullptr;
    const int tracks = track_count(disc.info);
    // A disc-info block with lowest track 0, or with highest below lowest, gets no table.
    if (disc.info.lowest_track == 0 || tracks < 1)
        return nullptr;  // no audio tracks: nothing to play
    // Holds one entry per track plus a lead-out entry. The value-initialisation leaves every track
    // field 0, meaning "not read yet"; nothrow gives null instead of throwing.
    CdTrackInfo* table = new (std::nothrow) CdTrackInfo[static_cast<std::size_t>(tracks) + 1]();
    if (table == nullptr)
        return nullptr;
    CdTime lead_out = address_of(disc.info.lead_out);
    cd_normalise(lead_out);
    // The extra last entry holds the lead-out address, numbered highest track + 1; cd_play_track
    // measures each play up to it.
    CdTrackInfo& last = table[tracks];
    last.code = kTrackInfoCode;
    last.track = static_cast<std::uint8_t>(disc.info.highest_track + 1);
    last.start[0] = static_cast<std::uint8_t>(lead_out.frame);
    last.start[1] = static_cast<std::uint8_t>(lead_out.second);
    last.start[2] = static_cast<std::uint8_t>(lead_out.minute);
    disc.tracks = table;
    return &disc;
}

void cd_free_table(int drive) {
    CdDisc& disc = state(drive).disc;
    // The table pointer is either null or from new[], so deleting it and nulling it can be
    // repeated.
    delete[] disc.tracks;
    disc.tracks = nullptr;
}

std::uint16_t cd_play_track(int drive, int track, int offset_seconds) {
    constexpr std::uint16_t kNothing = 0xFFFF;
    // The status is refreshed first, and cd_ready must be set for anything to play.
    const std::uint16_t word = cd_status(drive);
    CdDisc& disc = state(drive).disc;
    if ((word & cd_ready) == 0 || disc.tracks == nullptr)
        return kNothing;
    // The table starts at the lowest track: with lowest 1, track 3 is at index 2.
    const int index = track - disc.info.lowest_track;
    if (index < 0 || track > disc.info.highest_track)
        return kNothing;

    CdTrackInfo& entry = disc.tracks[index];
    // Entries are read on first use. A failed read leaves track 0, so the next play tries again.
    if (entry.track == 0 && failed(cd_track_info(drive, track, entry))) {
        entry.track = 0;  // still unread
        return kNothing;
    }
    CdTime start = address_of(entry.start);
    // The offset may push the second below 0 or past 59. From 0:02.10 with -15 the second becomes
    // -13, which normalises to minute -1, and the play is refused.
    start.second += offset_seconds;
    // The play runs from its start to the lead-out.
    const CdTime lead_out = address_of(disc.tracks[track_count(disc.info)].start);
    // Subtracted field by field, then normalised: lead-out 40:00.00 minus start 39:59.50 gives 1,
    // -59, -50, which becomes 0:00.25, a count of 25 sectors.
    CdTime length{lead_out.minute - start.minute, lead_out.second - start.second,
                  lead_out.frame - start.frame};
    // A play the drive would refuse (a start before 0:02.00 or at the lead-out or past it)
    // is refused here, before the play in progress is stopped.
    if (!cd_normalise(start) || !cd_normalise(length) || cd_hsg_sector(start) < 0 ||
        cd_sector_count(length) <= 0)
        return kNothing;
    // A play in progress is stopped only once the new play is known to be valid.
    if ((word & (cd_playing | cd_paused)) != 0)
        cd_stop(drive);

    Request request(drive, kPlayAudio);
    // Byte 13 selects the addressing mode; the start sector follows at 14 and the sector count at
    // 18.
    request.put8(13, 0);  // HSG addressing
    request.put32(14, static_cast<std::uint32_t>(cd_hsg_sector(start)));
    request.put32(18, static_cast<std::uint32_t>(cd_sector_count(length)));
    const std::uint16_t status = request.send();
    // Unless the request never reached the driver, the word is marked playing and not paused. The
    // next refresh recomputes both bits.
    if (!not_done(status)) {
        std::uint16_t& bits = state(drive).status;
        bits = static_cast<std::uint16_t>((bits | cd_playing) & ~cd_paused);
    }
    return status;
}

// Returns 0 without sending anything unless a fresh refresh finds the drive playing.
std::uint16_t cd_pause(int drive) {
    std::uint32_t start = 0, end = 0;
    cd_refresh(drive, start, end);
    std::uint16_t& word = state(drive).status;
    if ((word & cd_playing) == 0)
        return 0;
    const std::uint16_t status = simple_request(drive, kStopAudio);
    if (!failed(status))
        word = static_cast<std::uint16_t>((word | cd_paused) & ~cd_playing);
    return status;
}

// After a successful resume, the refresh sets the playing bits again and the paused bit is then
// cleared.
std::uint16_t cd_resume(int drive) {
    const std::uint16_t status = simple_request(drive, kResumeAudio);
    if (!failed(status)) {
        std::uint32_t start = 0, end = 0;
        cd_refresh(drive, start, end);
        state(drive).status &= static_cast<std::uint16_t>(~cd_paused);
    }
    return status;
}

// Refreshes twice and sends a first stop only if both refreshes find the drive playing. The second
// stop is always sent, and its bits are cleared unless it never reached the driver.
std::uint16_t cd_stop(int drive) {
    std::uint32_t start = 0, end = 0;
    cd_refresh(drive, start, end);
    std::uint16_t& word = state(drive).status;
    if ((word & cd_playing) != 0) {
        cd_refresh(drive, start, end);
        if ((word & cd_playing) != 0) {
            // The first stop pauses the play.
            const std::uint16_t status = simple_request(drive, kStopAudio);
            if (!failed(status))
                word = static_cast<std::uint16_t>((word | cd_paused) & ~cd_playing);
        }
    }
    // The second ends it.
    const std::uint16_t status = simple_request(drive, kStopAudio);
    if (!not_done(status))
        word &= static_cast<std::uint16_t>(~(cd_playing | cd_paused));
    return status;
}

// On success all three bits are cleared; cd_ready comes back only after a later disc-info or
// Q-channel read succeeds.
std::uint16_t cd_reset(int drive) {
    const std::uint16_t status = ioctl_output(drive, kResetCode);
    if (!failed(status))
        state(drive).status &= static_cast<std::uint16_t>(~(cd_ready | cd_playing | cd_paused));
    return status;
}

std::uint16_t cd_eject(int drive) {
    const std::uint16_t status = ioctl_output(drive, kEjectCode);
    if (!failed(status))
        state(drive).status &= static_cast<std::uint16_t>(~(cd_ready | cd_playing | cd_paused));
    return status;
}

// Marks the CD present, reads the first drive's disc and starts `track`. The track number is
// capped at the highest track; a value of 0 or less plays nothing.
void cd_startup(int track) {
    cd_present = 1;
    cd_highest_track = -1;
    std::uint16_t count = 0, first = 0;
    drive_count(count, first);
    if (count == 0) {
        cd_present = 0;
        return;
    }
    const int drive = first;
    cd_build_table(drive);
    CdDiscInfo& info = state(drive).disc.info;
    // If this fails, cd_present stays 1 and cd_highest_track stays -1.
    if (failed(cd_disc_info(drive, info)))
        return;
    cd_highest_track = info.highest_track;
    if (track > cd_highest_track)
        track = cd_highest_track;
    if (track > 0) {
        // cd_play_track needs the table; freeing it right after leaves no table behind from
        // start-up.
        cd_build_table(drive);
        cd_countdown = 0;
        cd_play_track(drive, track, 0);
        cd_free_table(drive);
    }
}

// A drive that is playing or paused is stopped and reset; an idle one is ejected.
void cd_exit() {
    if (cd_present == 0)
        return;
    const int drive = cd_first_drive();
    cd_build_table(drive);
    if ((cd_status(drive) & (cd_playing | cd_paused)) != 0) {
        cd_stop(drive);
        cd_reset(drive);
    } else {
        cd_eject(drive);
    }
    cd_free_table(drive);
}

void reset_cd_audio() {
    // Each table is freed before its slot is overwritten, so none of them leak.
    for (int drive = 0; drive < kDriveCount; ++drive) {
        cd_free_table(drive);
        drives[drive] = DriveState{};
    }
    cd_present = 0;
    cd_highest_track = -1;
    cd_countdown = 0;
}
