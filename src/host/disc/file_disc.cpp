#include "host/disc/file_disc.h"

#include <sndfile.h>

#include <algorithm>

namespace host {

namespace {

constexpr std::uint64_t kSectorFrames = pc::kCdSamplesPerSector;
// The last address a disc can hold: 255:59.74.
constexpr std::uint64_t kMaxSectors = (255 * 60 + 60) * std::uint64_t{pc::kCdSectorsPerSecond};

SNDFILE* open_file(const DiscFile& source, SF_INFO& info) {
    info = SF_INFO{};
    if (source.raw) {
        info.samplerate = static_cast<int>(pc::kCdSampleRate);
        info.channels = 2;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 |
                      (source.big_endian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
    }
    return sf_open(source.path.c_str(), SFM_READ, &info);
}

// 44.1 kHz frames of `frames` file frames at `rate`, rounded up.
std::uint64_t cd_frames(std::uint64_t frames, std::uint32_t rate) {
    return (frames * pc::kCdSampleRate + rate - 1) / rate;
}

}  // namespace

FileDisc::FileDisc() : resampler_([this](float* out, std::size_t frames) { pull(out, frames); }) {}

FileDisc::~FileDisc() {
    if (decoder_ != nullptr)
        sf_close(decoder_);
}

std::unique_ptr<FileDisc> FileDisc::open(const std::vector<DiscFile>& files, std::string& error) {
    std::unique_ptr<FileDisc> disc(new FileDisc());
    std::size_t tracks = 0;
    for (const DiscFile& source : files)
        tracks += source.track_starts.size();
    if (tracks > static_cast<std::size_t>(pc::kCdMaxTracks)) {
        error = "the disc would have " + std::to_string(tracks) +
                " tracks; an audio CD holds at most " + std::to_string(pc::kCdMaxTracks);
        return nullptr;
    }
    std::uint64_t sector = pc::kCdFirstTrackSector;
    for (const DiscFile& source : files) {
        SF_INFO info;
        SNDFILE* file = open_file(source, info);
        if (file == nullptr) {
            error = source.path + ": cannot be decoded (" + sf_strerror(nullptr) + ")";
            return nullptr;
        }
        // A file whose first frames do not decode is refused now, not in the middle of a run.
        float probe[16] = {};
        const bool decodes = info.channels >= 1 && info.channels <= 8 && info.samplerate >= 1 &&
                             info.frames > 0 && sf_readf_float(file, probe, 1) == 1;
        sf_close(file);
        if (!decodes) {
            error = source.path + ": cannot be decoded (no audio in it)";
            return nullptr;
        }
        File entry;
        entry.source = source;
        entry.rate = static_cast<std::uint32_t>(info.samplerate);
        entry.channels = info.channels;
        const std::uint64_t frames = static_cast<std::uint64_t>(info.frames);
        const std::uint64_t skip =
            std::uint64_t{source.track_starts.front()} * entry.rate / pc::kCdSectorsPerSecond;
        for (std::size_t i = 0; i < source.track_starts.size(); ++i) {
            const std::uint64_t at =
                std::uint64_t{source.track_starts[i]} * entry.rate / pc::kCdSectorsPerSecond;
            if (at >= frames) {
                error = source.path + ": track " + std::to_string(disc->track_sectors_.size() + 1) +
                        " starts after the end of the file";
                return nullptr;
            }
            if (i > 0 && source.track_starts[i] <= source.track_starts[i - 1]) {
                error = source.path + ": tracks do not rise";
                return nullptr;
            }
            disc->track_sectors_.push_back(static_cast<std::uint32_t>(
                sector + source.track_starts[i] - source.track_starts[0]));
        }
        entry.skip = skip;
        entry.first = sector * kSectorFrames;
        entry.length = cd_frames(frames - skip, entry.rate);
        sector += (entry.length + kSectorFrames - 1) / kSectorFrames;
        if (sector > kMaxSectors) {
            error = source.path + ": the disc would last more than 255 minutes";
            return nullptr;
        }
        disc->files_.push_back(std::move(entry));
    }
    disc->lead_out_ = static_cast<std::uint32_t>(sector);
    return disc;
}

std::uint32_t FileDisc::track_start(int track) const {
    if (track < 1 || track > track_count())
        return lead_out_;
    return track_sectors_[static_cast<std::size_t>(track - 1)];
}

void FileDisc::read_audio(std::uint64_t position, float* out, std::size_t frames) {
    while (frames > 0) {
        // The file at `position`, or the silence up to the next one.
        std::size_t index = 0;
        while (index < files_.size() && files_[index].first + files_[index].length <= position)
            ++index;
        std::size_t count = frames;
        if (index < files_.size() && position >= files_[index].first) {
            const File& file = files_[index];
            count = static_cast<std::size_t>(
                std::min<std::uint64_t>(count, file.first + file.length - position));
            decode(index, position - file.first, out, count);
        } else {
            if (index < files_.size())
                count = static_cast<std::size_t>(
                    std::min<std::uint64_t>(count, files_[index].first - position));
            std::fill(out, out + count * 2, 0.0f);
        }
        out += count * 2;
        position += count;
        frames -= count;
    }
}

bool FileDisc::open_decoder(std::size_t index) {
    if (decoder_ != nullptr && decoder_file_ == index)
        return true;
    if (decoder_ != nullptr)
        sf_close(decoder_);
    SF_INFO info;
    decoder_ = open_file(files_[index].source, info);
    decoder_file_ = index;
    next_offset_ = ~std::uint64_t{0};  // position unknown: seek first
    return decoder_ != nullptr;
}

// `frames` 44.1 kHz frames of file `index` from `offset` (counted from its first track).
void FileDisc::decode(std::size_t index, std::uint64_t offset, float* out, std::size_t frames) {
    if (!open_decoder(index)) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    const File& file = files_[index];
    if (offset != next_offset_) {
        const std::uint64_t at = file.skip + offset * file.rate / pc::kCdSampleRate;
        sf_seek(decoder_, static_cast<sf_count_t>(at), SEEK_SET);
        resampler_.reset();
    }
    if (file.rate == pc::kCdSampleRate)
        pull(out, frames);
    else
        resampler_.read(out, frames, file.rate, pc::kCdSampleRate);
    next_offset_ = offset + frames;
}

// Frames of the open file at its own rate, as stereo; silence past its end.
void FileDisc::pull(float* out, std::size_t frames) {
    const int channels = files_[decoder_file_].channels;
    scratch_.resize(frames * static_cast<std::size_t>(channels));
    sf_count_t got = decoder_ == nullptr ? 0
                                         : sf_readf_float(decoder_, scratch_.data(),
                                                          static_cast<sf_count_t>(frames));
    const std::size_t done = got > 0 ? static_cast<std::size_t>(got) : 0;
    for (std::size_t n = 0; n < done; ++n) {
        const float* frame = &scratch_[n * static_cast<std::size_t>(channels)];
        out[2 * n] = frame[0];
        out[2 * n + 1] = channels > 1 ? frame[1] : frame[0];
    }
    std::fill(out + done * 2, out + frames * 2, 0.0f);
}

}  // namespace host
