// An audio CD made of audio files (libsndfile): each file's audio laid out after the
// previous one's, rounded up to whole sectors, track 1 at 00:02.00. Files are opened for
// their length when the disc is made and decoded only as the drive plays them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sound/resampler.h"
#include "pc/cd/cd_disc.h"

struct sf_private_tag;

namespace host {

// One file of the disc and where its tracks begin.
struct DiscFile {
    std::string path;
    bool raw = false;  // headerless 16-bit 44.1 kHz stereo (cue sheet BINARY/MOTOROLA)
    bool big_endian = false;
    // Track starts in sectors (1/75 s) from the file's start, rising; the audio before
    // the first one is not on the disc.
    std::vector<std::uint32_t> track_starts{0};
};

class FileDisc : public pc::AudioDisc {
  public:
    ~FileDisc() override;
    // Opens every file to learn its length; null with a message naming the file that
    // cannot be decoded, or when the disc would hold more than 99 tracks.
    static std::unique_ptr<FileDisc> open(const std::vector<DiscFile>& files, std::string& error);

    int track_count() const override { return static_cast<int>(track_sectors_.size()); }
    std::uint32_t track_start(int track) const override;
    std::uint32_t lead_out() const override { return lead_out_; }
    void read_audio(std::uint64_t position, float* out, std::size_t frames) override;

  private:
    struct File {
        DiscFile source;
        std::uint32_t rate = 0;
        int channels = 0;
        std::uint64_t skip = 0;    // file frames before the first track
        std::uint64_t first = 0;   // disc sample frame of its first track
        std::uint64_t length = 0;  // its audio in 44.1 kHz frames
    };

    FileDisc();
    bool open_decoder(std::size_t index);
    void decode(std::size_t index, std::uint64_t offset, float* out, std::size_t frames);
    void pull(float* out, std::size_t frames);

    std::vector<File> files_;
    std::vector<std::uint32_t> track_sectors_;
    std::uint32_t lead_out_ = 0;

    // The decoder of the file being played.
    sf_private_tag* decoder_ = nullptr;
    std::size_t decoder_file_ = 0;
    std::uint64_t next_offset_ = 0;  // 44.1 kHz frame of that file the decoder is at
    std::vector<float> scratch_;
    Resampler resampler_;
};

}  // namespace host
