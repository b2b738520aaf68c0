// An audio file decoded to float frames: sampled sound through libsndfile, tracker modules
// (MOD, S3M, XM, IT, ...) through libopenmpt. Opening checks what the rest of the program
// relies on: a rate the converters take, a sane channel count, and a length that is true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

// Sample rates a file may have: what the converters take at a sane cost.
constexpr std::uint32_t kLowestFileRate = 1000;
constexpr std::uint32_t kHighestFileRate = 768000;
// Channels a CD track may have (of more than two, the first two are heard).
constexpr int kMostFileChannels = 8;

// What a file holds, as the disc or an input was built from it.
struct AudioFormat {
    int codec = 0;  // libsndfile's format word, or kModuleCodec
    std::uint32_t rate = 0;
    int channels = 0;
    bool operator==(const AudioFormat&) const = default;
};
constexpr int kModuleCodec = -1;

struct AudioFileRequest {
    bool raw = false;  // headerless 16-bit 44.1 kHz stereo
    bool big_endian = false;
    // Find the true length by decoding when the stated one is absent or not plausible
    // (a file opened again after that was done may skip it).
    bool check_length = true;
};

class AudioFile {
  public:
    enum class Failure {
        none,
        unreadable,    // cannot be opened (missing, no permission)
        unrecognised,  // no decoder knows it
        unusable,      // decoded, but refused (rate, channels, no audio)
    };

    virtual ~AudioFile() = default;
    // Null with `error` (beginning with the path) and `failure` set when it cannot be used.
    static std::unique_ptr<AudioFile> open(const std::string& path, const AudioFileRequest& request,
                                           std::string& error, Failure& failure);

    const AudioFormat& format() const { return format_; }
    std::uint32_t rate() const { return format_.rate; }
    int channels() const { return format_.channels; }
    // The frames the file holds.
    std::uint64_t frames() const { return frames_; }
    // Up to `frames` frames of channels() samples each into `out`; fewer at the end or when
    // decoding fails (failed() tells which).
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    // The next read starts at `frame`; false when the decoder cannot go there.
    virtual bool seek(std::uint64_t frame) = 0;
    // Decoding stopped on an error, not at the end.
    virtual bool failed() const { return false; }

  protected:
    AudioFormat format_;
    std::uint64_t frames_ = 0;
};

// The length of a sound file in nanoseconds (0 when it cannot be used).
std::int64_t audio_file_nanoseconds(const std::string& path);
std::int64_t audio_file_nanoseconds(const AudioFile& file);

}  // namespace host
