// An audio compact disc as the CD drive sees it: tracks at sector addresses and the audio
// samples under them. The host builds one from audio files; tests build small ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

constexpr std::uint32_t kCdSampleRate = 44100;      // stereo sample frames per second
constexpr std::uint32_t kCdSectorsPerSecond = 75;   // a sector is one frame of the address
constexpr std::uint32_t kCdSamplesPerSector = 588;  // kCdSampleRate / kCdSectorsPerSecond
constexpr std::uint32_t kCdFirstTrackSector = 150;  // track 1 starts at 00:02.00
constexpr int kCdMaxTracks = 99;

// A disc address: minutes, seconds and frames (sectors) at 75 frames per second.
struct CdMsf {
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t frame = 0;
};

// Sectors counted from 00:00.00.
constexpr std::uint32_t msf_to_sector(CdMsf msf) {
    return (std::uint32_t{msf.minute} * 60 + msf.second) * kCdSectorsPerSecond + msf.frame;
}

// The address of a sector counted from 00:00.00 (minutes past 255 are cut to 255).
constexpr CdMsf sector_to_msf(std::uint32_t sector) {
    const std::uint32_t minute = sector / (60 * kCdSectorsPerSecond);
    CdMsf msf;
    msf.minute = static_cast<std::uint8_t>(minute > 255 ? 255 : minute);
    msf.second = static_cast<std::uint8_t>(sector / kCdSectorsPerSecond % 60);
    msf.frame = static_cast<std::uint8_t>(sector % kCdSectorsPerSecond);
    return msf;
}

class AudioDisc {
  public:
    virtual ~AudioDisc() = default;
    // Tracks are numbered 1..track_count() (1..99).
    virtual int track_count() const = 0;
    // The first sector of a track, counted from 00:00.00; tracks rise strictly.
    virtual std::uint32_t track_start(int track) const = 0;
    // The sector just after the last track's audio.
    virtual std::uint32_t lead_out() const = 0;
    // Fills `frames` stereo sample frames (left, right; -1.0 .. 1.0) starting at sample
    // frame `position` counted from 00:00.00 (sector * 588). Outside the audio: silence.
    virtual void read_audio(std::uint64_t position, float* out, std::size_t frames) = 0;
    // The disc has gone (back) into the drive: what it is read from may have changed while
    // it was out.
    virtual void inserted() {}
};

}  // namespace pc
