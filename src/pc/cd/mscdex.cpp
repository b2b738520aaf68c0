/*
 * Serves CD audio requests on interrupt 2Fh. multiplex_handler answers function 1500h with one
 * drive at index 3, passes the request header at ES:BX for 1510h to serve_request, and hands every
 * other call to the handler installed before it. serve_request checks that the header and its
 * command's length lie inside the first megabyte, then dispatches by command code to the IOCTL and
 * play helpers, which read and write guest memory and act on the CdDrive. It then stamps the
 * header's status word. attach_cd_drive creates the drive, gives it to the machine and puts the
 * handler on the vector.
 */
#include "pc/cd/mscdex.h"

#include <memory>

#include "pc/cd/cd_drive.h"
#include "pc/machine/clock.h"
#include "pc/machine/interrupt_table.h"
#include "pc/machine/machine.h"
#include "pc/dos/physical_memory.h"

namespace pc {

namespace {

constexpr std::uint8_t kMultiplexVector = 0x2F;

// Request header fields and command codes.
constexpr std::uint32_t kHeaderLength = 13;
constexpr std::uint32_t kIoctlLength = 26;
constexpr std::uint32_t kPlayLength = 22;
constexpr std::uint8_t kIoctlInput = 3, kIoctlOutput = 12, kPlayAudio = 132, kStopAudio = 133,
                       kResumeAudio = 136;
// Control codes.
constexpr std::uint8_t kDiscInfo = 10, kTrackInfo = 11, kQChannel = 12, kAudioStatus = 15;
constexpr std::uint8_t kEject = 0, kReset = 2;
constexpr std::uint8_t kControlAdrAudio = 0x01;  // audio track, Q mode 1
constexpr std::uint8_t kLeadOutTrack = 0xAA;

// Set by attach_cd_drive and read by multiplex_handler: calls outside the CD functions fall
// through to it.
InterruptHandler previous_handler = nullptr;

std::uint16_t get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t get32(const std::uint8_t* at) {
    // Little-endian: bytes 78 56 34 12 give 0x12345678.
    return get16(at) | std::uint32_t{get16(at + 2)} << 16;
}
void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// A far address as (frame, second, minute, 0).
void put_address(std::uint8_t* at, std::uint32_t sector) {
    const CdMsf msf = sector_to_msf(sector);
    at[0] = msf.frame;
    at[1] = msf.second;
    at[2] = msf.minute;
    at[3] = 0;
}

// Unlike put_address, this writes minute, second, frame in three bytes; q_channel uses it for the
// relative and absolute times.
void put_msf(std::uint8_t* at, std::uint32_t sectors) {
    const CdMsf msf = sector_to_msf(sectors);
    at[0] = msf.minute;
    at[1] = msf.second;
    at[2] = msf.frame;
}

// Packs 0..99 into two decimal digits, so 12 becomes 0x12.
std::uint8_t bcd(int value) {
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

// The error bit plus the code in the low byte, so error(kErrorNotReady) is 0x8002.
std::uint16_t error(std::uint8_t code) {
    return static_cast<std::uint16_t>(kRequestError | code);
}

// Bytes [address, address + length) of the first megabyte, or null when they run past it.
std::uint8_t* memory_span(Machine& m, std::uint32_t address, std::uint32_t length) {
    // The address is tested first, so kSize - address cannot underflow, and comparing length with
    // the room left avoids computing address + length, which could wrap 32 bits.
    if (address > PhysicalMemory::kSize || length > PhysicalMemory::kSize - address)
        return nullptr;
    return m.memory().at(address);
}

void q_channel(CdDrive& drive, std::uint8_t* block) {
    // Needs a disc: ioctl_input checks has_disc before calling. block[0] keeps the caller's
    // control code.
    const AudioDisc& disc = *drive.disc();
    const std::uint32_t head = drive.position();
    int track = 1;
    int index = 1;
    std::uint32_t relative = 0;
    // Three cases. At or past lead-out, the track is 0xAA and time counts up from lead-out. Before
    // track 1, or with no tracks, index is 0. Otherwise, the last track starting at or before the
    // head is used.
    if (head >= disc.lead_out()) {
        track = kLeadOutTrack;
        relative = head - disc.lead_out();
    } else if (disc.track_count() == 0 || head < disc.track_start(1)) {
        index = 0;  // the pause before track 1 counts down to it
        relative = disc.track_count() == 0 ? 0 : disc.track_start(1) - head;
    } else {
        // With starts 150, 1000 and 5000 and the head at 3000, the loop stops at track 2, and
        // relative becomes 2000.
        while (track < disc.track_count() && disc.track_start(track + 1) <= head)
            ++track;
        relative = head - disc.track_start(track);
    }
    block[1] = kControlAdrAudio;
    // The lead-out marker is stored as it is, not converted to BCD.
    block[2] = track == kLeadOutTrack ? kLeadOutTrack : bcd(track);
    block[3] = bcd(index);
    put_msf(block + 4, relative);
    block[7] = 0;
    put_msf(block + 8, head);
}

std::uint16_t ioctl_input(CdDrive& drive, std::uint8_t* block, std::uint32_t length) {
    // Each code has a minimum block length and whether it needs a disc. A code not in the table
    // reports unknown command.
    static constexpr struct {
        std::uint8_t code;
        std::uint32_t length;
        bool needs_disc;
    } kBlocks[] = {{kDiscInfo, 7, true},
                   {kTrackInfo, 7, true},
                   {kQChannel, 11, true},
                   {kAudioStatus, 11, false}};
    for (const auto& kind : kBlocks) {
        if (kind.code != block[0])
            continue;
        // The length is tested before the disc, so a short block fails with general failure even
        // when the drive is empty.
        if (length < kind.length)
            return error(kErrorGeneralFailure);
        if (kind.needs_disc && !drive.has_disc())
            return error(kErrorNotReady);
        // Only the disc cases dereference this. The audio-status case, the one allowed without a
        // disc, does not.
        const AudioDisc* disc = drive.disc();
        switch (kind.code) {
            case kDiscInfo:
                block[1] = disc->track_count() > 0 ? 1 : 0;
                block[2] = static_cast<std::uint8_t>(disc->track_count());
                put_address(block + 3, disc->lead_out());
                drive.table_of_contents_read();
                return 0;
            case kTrackInfo:
                // Track numbers count from 1: 0 or a number past the count reports sector not
                // found.
                if (block[1] < 1 || block[1] > disc->track_count())
                    return error(kErrorSectorNotFound);
                put_address(block + 2, disc->track_start(block[1]));
                block[6] = 0;  // two-channel audio, no pre-emphasis
                return 0;
            case kQChannel:
                q_channel(drive, block);
                return 0;
            default:  // audio status
                // Byte 1 holds the paused flag as a word, followed by the resume start and the
                // play end as addresses.
                put16(block + 1, drive.audio() == CdDrive::Audio::paused ? 1 : 0);
                put_address(block + 3, drive.resume_start());
                put_address(block + 7, drive.play_end());
                return 0;
        }
    }
    return error(kErrorUnknownCommand);
}

std::uint16_t ioctl_output(CdDrive& drive, const std::uint8_t* block) {
    // serve_request has already rejected a zero-length block, so block[0] is readable here.
    switch (block[0]) {
        case kEject:
            drive.eject();
            return 0;
        case kReset:
            drive.reset();
            return 0;
        default:
            return error(kErrorUnknownCommand);
    }
}

std::uint16_t play_audio(CdDrive& drive, const std::uint8_t* request) {
    if (!drive.has_disc())
        return error(kErrorNotReady);
    // The addressing mode is at byte 13, the start at 14 and the count at 18. serve_request has
    // checked that all 22 bytes are in range.
    const std::uint32_t start = get32(request + 14);
    const std::uint32_t count = get32(request + 18);
    std::uint64_t sector = 0;
    // An HSG start of 0 maps to kCdFirstTrackSector. The sum is done in 64 bits, so a start near
    // 0xFFFFFFFF fails the range test below instead of wrapping.
    if (request[13] == 0) {  // HSG: sectors from 00:02.00
        sector = std::uint64_t{start} + kCdFirstTrackSector;
    } else if (request[13] == 1) {  // Red Book: frame, second, minute
        // The little-endian dword holds the frame in its low byte, the second next and the minute
        // in the third byte.
        const CdMsf msf{static_cast<std::uint8_t>(start >> 16),
                        static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
        sector = msf_to_sector(msf);
    } else {
        return error(kErrorGeneralFailure);
    }
    if (sector > 0xFFFFFFFFu || !drive.play(static_cast<std::uint32_t>(sector), count))
        return error(kErrorSectorNotFound);
    return 0;
}

// Serves the request at `address` and writes its status word.
void serve_request(Machine& m, CdDrive& drive, std::uint32_t address) {
    // A header outside memory gets no status at all, because there is nowhere to write one.
    std::uint8_t* request = memory_span(m, address, kHeaderLength);
    if (request == nullptr)
        return;
    std::uint16_t status = 0;
    switch (request[2]) {
        case kIoctlInput:
        case kIoctlOutput: {
            if (memory_span(m, address, kIoctlLength) == nullptr) {
                status = error(kErrorGeneralFailure);
                break;
            }
            // The transfer address at byte 14 is segment:offset with the segment in the high word;
            // the block length is at byte 18.
            const std::uint32_t far = get32(request + 14);
            const std::uint32_t length = get16(request + 18);
            std::uint8_t* block =
                memory_span(m,
                            PhysicalMemory::linear(static_cast<std::uint16_t>(far >> 16),
                                                   static_cast<std::uint16_t>(far & 0xFFFF)),
                            length);
            if (block == nullptr || length == 0) {
                status = error(kErrorGeneralFailure);
            } else if (request[2] == kIoctlInput) {
                status = ioctl_input(drive, block, length);
            } else {
                status = ioctl_output(drive, block);
            }
            break;
        }
        case kPlayAudio:
            status = memory_span(m, address, kPlayLength) == nullptr ? error(kErrorGeneralFailure)
                                                                     : play_audio(drive, request);
            break;
        case kStopAudio:
            drive.stop();
            break;
        case kResumeAudio:
            if (!drive.resume())
                status = error(kErrorGeneralFailure);
            break;
        default:
            status = error(kErrorUnknownCommand);
            break;
    }
    // Every served request gets the done bit, errors included. Busy is added whenever the drive
    // plays after the command, so a successful play reports done and busy.
    status |= kRequestDone;
    if (drive.audio() == CdDrive::Audio::playing)
        status |= kRequestBusy;
    put16(request + 3, status);
}

void multiplex_handler(Registers& r) {
    Machine& m = machine();
    CdDrive* drive = m.cd_drive();
    // Both functions are answered only while a drive is attached; otherwise the call chains on.
    if (drive != nullptr && r.ax == 0x1500) {
        r.bx = 1;
        r.cx = kCdDriveLetter;
        return;
    }
    if (drive != nullptr && r.ax == 0x1510) {
        if (r.cx != kCdDriveLetter) {
            r.ax = 0x000F;  // invalid drive
            r.carry = true;
            return;
        }
        // Carry reports only a bad drive letter; request errors go into the status word.
        r.carry = false;
        serve_request(m, *drive, PhysicalMemory::linear(r.es, r.bx));
        return;
    }
    if (previous_handler != nullptr)
        previous_handler(r);
}

}  // namespace

CdDrive& attach_cd_drive(Machine& machine) {
    auto drive = std::make_unique<CdDrive>(machine.clock());
    CdDrive& result = *drive;
    // The raw pointer is registered before the unique_ptr moves into the machine. The returned
    // reference stays valid because the machine owns the drive.
    machine.set_cd_drive(drive.get());
    machine.add_device(std::move(drive));
    const InterruptHandler current = machine.vectors().get(kMultiplexVector);
    // Attaching twice keeps the earlier previous handler instead of chaining the handler to
    // itself, which would make multiplex_handler recurse forever.
    if (current != multiplex_handler)
        previous_handler = current;
    machine.vectors().set(kMultiplexVector, multiplex_handler);
    return result;
}

}  // namespace pc
