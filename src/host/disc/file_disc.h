// An audio CD made of audio files (libsndfile, libopenmpt): each file's audio laid out after
// the previous one's, rounded up to whole sectors, track 1 at 00:02.00. Files are opened for
// their length when the disc is made and decoded only as the drive plays them; a file that
// has changed since (another format, gone, damaged) plays silence, said once on standard
// error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sound/audio_file.h"
#include "host/sound/resampler.h"
#include "pc/cd/cd_disc.h"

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
    // Opens every file to learn its length; null with a message naming the file that is not
    // a regular file or cannot be decoded, or when the disc would hold more than 99 tracks.
    static std::unique_ptr<FileDisc> open(const std::vector<DiscFile>& files, std::string& error);

    int track_count() const override { return static_cast<int>(track_sectors_.size()); }
    std::uint32_t track_start(int track) const override;
    std::uint32_t lead_out() const override { return lead_out_; }
    void read_audio(std::uint64_t position, float* out, std::size_t frames) override;
    // Back in the drive (Ctrl+E): the file played next is opened and checked anew.
    void inserted() override;

  private:
    struct File {
        DiscFile source;
        AudioFormat format;        // what it held when the disc was made
        std::uint64_t frames = 0;  // its frames at its own rate
        bool reported = false;     // a fault of it was said on standard error
        std::uint64_t skip = 0;    // file frames before the first track
        std::uint64_t first = 0;   // disc sample frame of its first track
        std::uint64_t length = 0;  // its audio in 44.1 kHz frames
    };

    FileDisc();
    bool open_decoder(std::size_t index);
    void decode(std::size_t index, std::uint64_t offset, float* out, std::size_t frames);
    void pull(float* out, std::size_t frames);
    // Says once per file, on standard error, why it plays silence.
    void report(File& file, const std::string& why);

    std::vector<File> files_;
    std::vector<std::uint32_t> track_sectors_;
    std::uint32_t lead_out_ = 0;

    // The decoder of the file being played (null when that file could not be opened).
    std::unique_ptr<AudioFile> decoder_;
    std::size_t decoder_file_ = ~std::size_t{0};
    std::uint64_t next_offset_ = 0;    // 44.1 kHz frame of that file the decoder is at
    std::uint64_t decoder_frame_ = 0;  // the file's own frame it reads next
    std::vector<float> scratch_;
    Resampler resampler_;
};

}  // namespace host
