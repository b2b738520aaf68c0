// The CD-ROM extensions on interrupt 2Fh, function group 15h: the drive count (1500h) and
// device-driver requests (1510h) for the one CD-ROM drive, D:.
#pragma once

#include <cstdint>

namespace pc {

class Machine;
class CdDrive;

constexpr std::uint16_t kCdDriveLetter = 3;  // D:

// Request status word bits and the error codes the drive reports in its low byte.
constexpr std::uint16_t kRequestError = 0x8000;
constexpr std::uint16_t kRequestBusy = 0x0200;
constexpr std::uint16_t kRequestDone = 0x0100;
constexpr std::uint8_t kErrorNotReady = 0x02;
constexpr std::uint8_t kErrorUnknownCommand = 0x03;
constexpr std::uint8_t kErrorSectorNotFound = 0x08;
constexpr std::uint8_t kErrorGeneralFailure = 0x0C;

// Puts an empty CD-ROM drive on the machine (owned by it, advanced with its clock) and
// the extensions on int 2Fh, in front of whatever handler was there.
CdDrive& attach_cd_drive(Machine& machine);

}  // namespace pc
