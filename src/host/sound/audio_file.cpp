#include "host/sound/audio_file.h"

#include <sndfile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "host/sound/module_file.h"

namespace host {

namespace {

// A compressed file holds at least this many bytes per second of sound: a stated length
// that would need fewer is not believed (the true length is then counted, so a file below
// it only costs that count).
constexpr std::uint64_t kLeastBytesPerSecond = 125;  // 1 kbit/s
constexpr std::size_t kCountBlockSamples = 32768;
// libsndfile's own error code for "File does not exist or is not a regular file".
constexpr int kSndfileBadFile = 7;

// While it lives, what is written to standard error (libmpg123, inside libsndfile, writes
// a line there for every damaged frame it skips) goes to a memory file instead, until end()
// hands back the first line of it. Only the thread that decodes writes to standard error
// meanwhile.
class DecoderNoise {
  public:
    DecoderNoise() {
        static const int noise = memfd_create("morvane-decoder-noise", MFD_CLOEXEC);
        noise_ = noise;
        if (noise_ < 0)
            return;
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (saved_ >= 0 && dup2(noise_, STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }
    ~DecoderNoise() { end(); }
    // Gives standard error back; the first line written meanwhile, empty when nothing was.
    std::string end() {
        if (saved_ < 0)
            return {};
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
        if (lseek(noise_, 0, SEEK_CUR) <= 0)
            return {};
        char text[160] = {};
        const ssize_t got = pread(noise_, text, sizeof text - 1, 0);
        std::string line(text, got > 0 ? static_cast<std::size_t>(got) : 0);
        line = line.substr(0, line.find('\n'));
        std::replace_if(
            line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
            ' ');
        if (ftruncate(noise_, 0) != 0 || lseek(noise_, 0, SEEK_SET) != 0)
            noise_ = -1;
        return line.empty() ? std::string("?") : line;
    }
    DecoderNoise(const DecoderNoise&) = delete;
    DecoderNoise& operator=(const DecoderNoise&) = delete;

  private:
    int noise_ = -1;
    int saved_ = -1;
};

// Says once per file and run, in one line, that the decoder met damage in it.
void report_damage(const std::string& path, const std::string& complaint) {
    static std::set<std::string> reported;
    if (complaint.empty() || !reported.insert(path).second)
        return;
    std::fprintf(stderr, "morvane: %s: damaged; the decoder skipped what it could not read (%s)\n",
                 path.c_str(), complaint.c_str());
}

// Formats whose frame count is a claim of a header or of the last page, not the size of
// the data: a truncated or damaged file states a length it does not have.
bool length_is_stated(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG || major == SF_FORMAT_FLAC;
}

class SoundFile : public AudioFile {
  public:
    SoundFile(SNDFILE* file, const SF_INFO& info, std::string path)
        : file_(file),
          path_(std::move(path)),
          noisy_((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        format_.codec = info.format;
        format_.rate = static_cast<std::uint32_t>(info.samplerate);
        format_.channels = info.channels;
        frames_ = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    }
    ~SoundFile() override { sf_close(file_); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    std::size_t read(float* out, std::size_t frames) override {
        sf_count_t got = 0;
        if (noisy_) {
            DecoderNoise noise;
            got = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
            report_damage(path_, noise.end());
        } else {
            got = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
        }
        const std::size_t done = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (done < frames && sf_error(file_) != SF_ERR_NO_ERROR)
            failed_ = true;
        return done;
    }
    bool seek(std::uint64_t frame) override {
        failed_ = false;
        if (!noisy_)
            return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
        DecoderNoise noise;
        const bool done = sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
        report_damage(path_, noise.end());
        return done;
    }
    bool failed() const override { return failed_; }

    // Decodes the whole file once for its true length, then goes back to its start.
    bool count_frames() {
        std::vector<float> block(
            std::max<std::size_t>(1,
                                  kCountBlockSamples / static_cast<std::size_t>(format_.channels)) *
            static_cast<std::size_t>(format_.channels));
        const std::size_t block_frames = block.size() / static_cast<std::size_t>(format_.channels);
        std::uint64_t count = 0;
        for (;;) {
            const std::size_t got = read(block.data(), block_frames);
            count += got;
            if (got < block_frames)
                break;
        }
        frames_ = count;
        return seek(0);
    }

  private:
    SNDFILE* file_;
    std::string path_;
    bool noisy_;  // its decoder writes to standard error
    bool failed_ = false;
};

// Why libsndfile could not open a file. Its MP3 decoder reports a regular file it finds no
// frame in as "not a regular file (possibly a pipe?)": that is a format not recognised.
std::string sound_file_failure(int code, bool regular) {
    if (code == SF_ERR_UNRECOGNISED_FORMAT || (regular && code == kSndfileBadFile)) {
        return "format not recognised";
    }
    std::string why = sf_error_number(code);
    if (!why.empty() && why.back() == '.')
        why.pop_back();
    return why;
}

// Null with `failure` set to libsndfile's error code when the file cannot be opened.
std::unique_ptr<AudioFile> open_sound_file(const std::string& path, const AudioFileRequest& request,
                                           int& failure) {
    SF_INFO info{};
    if (request.raw) {
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 |
                      (request.big_endian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
    }
    DecoderNoise noise;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        failure = sf_error(nullptr);
        return nullptr;
    }
    report_damage(path, noise.end());
    return std::make_unique<SoundFile>(file, info, path);
}

}  // namespace

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path, const AudioFileRequest& request,
                                           std::string& error, Failure& failure) {
    failure = Failure::none;
    error.clear();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        error = path + ": cannot be opened (" + std::string(std::strerror(errno)) + ")";
        failure = Failure::unreadable;
        return nullptr;
    }
    const bool regular = S_ISREG(status.st_mode);

    int sound_failure = SF_ERR_NO_ERROR;
    std::unique_ptr<AudioFile> file = open_sound_file(path, request, sound_failure);
    if (file == nullptr && regular && !request.raw)
        file = open_module_file(path, static_cast<std::uint64_t>(status.st_size), error);
    if (file == nullptr) {
        if (error.empty())
            error =
                path + ": cannot be decoded (" + sound_file_failure(sound_failure, regular) + ")";
        failure = Failure::unrecognised;
        return nullptr;
    }
    const AudioFormat& format = file->format();
    if (format.channels < 1) {
        error = path + ": no audio in the file";
        failure = Failure::unusable;
        return nullptr;
    }
    if (format.rate < kLowestFileRate || format.rate > kHighestFileRate) {
        error = path + ": a sample rate of " + std::to_string(format.rate) + " Hz; files of " +
                std::to_string(kLowestFileRate) + " to " + std::to_string(kHighestFileRate) +
                " Hz can be played";
        failure = Failure::unusable;
        return nullptr;
    }
    // A stated length that is absent or beyond what the bytes can hold is counted instead.
    // A pipe cannot be read twice: its length stays unknown.
    if (request.check_length && regular && format.codec != kModuleCodec &&
        length_is_stated(format.codec)) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(status.st_size);
        const std::uint64_t stated_seconds = file->frames() / format.rate;
        if (file->frames() == 0 || stated_seconds > bytes / kLeastBytesPerSecond) {
            if (!static_cast<SoundFile*>(file.get())->count_frames()) {
                error = path + ": cannot be decoded (no way back to its start)";
                failure = Failure::unusable;
                return nullptr;
            }
        }
    }
    return file;
}

std::int64_t audio_file_nanoseconds(const std::string& path) {
    std::string error;
    AudioFile::Failure failure;
    const std::unique_ptr<AudioFile> file = AudioFile::open(path, {}, error, failure);
    return file == nullptr ? 0 : audio_file_nanoseconds(*file);
}

std::int64_t audio_file_nanoseconds(const AudioFile& file) {
    if (file.frames() == 0)
        return 0;
    constexpr std::uint64_t kSecond = 1'000'000'000;
    const std::uint64_t seconds = file.frames() / file.rate();
    const std::uint64_t rest = file.frames() % file.rate();
    return static_cast<std::int64_t>(seconds * kSecond + rest * kSecond / file.rate());
}

}  // namespace host
