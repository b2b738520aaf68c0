/*
 * Lays the audio files end to end on a disc measured in 44.1 kHz frames, each file starting on a
 * sector boundary, and serves reads by decoding whichever file covers the position asked for. open
 * checks every file once: it must open, decode a first frame and fit the limits on track count and
 * length. It then records the file's format, length and the sector of each of its tracks.
 * read_audio walks the files by position and fills the gaps between them with silence. decode
 * reopens a file's decoder when the drive reaches it, checks it against the recorded format, seeks
 * when a read does not follow the last one and converts the rate. The resampler's source is pull,
 * which folds the decoder's channels to stereo. A problem after open is reported once per file,
 * and that file plays as silence.
 */
#include "host/disc/file_disc.h"

#include <algorithm>
#include <cstdio>

#include "host/disc/file_kind.h"

namespace host {

namespace {

constexpr std::uint64_t kSectorFrames = pc::kCdSamplesPerSector;
// The last address a disc can hold: 255:59.74.
constexpr std::uint64_t kMaxSectors = (255 * 60 + 60) * std::uint64_t{pc::kCdSectorsPerSecond};

// 44.1 kHz frames of `frames` file frames at `rate`, rounded up.
std::uint64_t cd_frames(std::uint64_t frames, std::uint32_t rate) {
    // Rounds up so that a short tail is kept. For example, 1 frame at 48000 Hz gives (44100 +
    // 47999) / 48000 = 1.
    return (frames * pc::kCdSampleRate + rate - 1) / rate;
}

std::unique_ptr<AudioFile> open_file(const DiscFile& source, bool check_length,
                                     std::string& error) {
    AudioFileRequest request;
    request.raw = source.raw;
    request.big_endian = source.big_endian;
    request.check_length = check_length;
    AudioFile::Failure failure;
    // The failure kind is dropped; callers use only the error text.
    return AudioFile::open(source.path, request, error, failure);
}

// Frames at `rate` as seconds with one decimal ("12.5 s").
std::string seconds_text(std::uint64_t frames, std::uint32_t rate) {
    // Truncates, so 12,345 frames at 1000 Hz give 123 tenths, "12.3 s".
    const std::uint64_t tenths = frames * 10 / rate;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string describe(const AudioFormat& format) {
    return std::to_string(format.channels) + " channels at " + std::to_string(format.rate) + " Hz" +
           (format.codec == kModuleCodec ? " (a tracker module)" : "");
}

}  // namespace

FileDisc::FileDisc() : resampler_([this](float* out, std::size_t frames) { pull(out, frames); }) {}

FileDisc::~FileDisc() = default;

std::unique_ptr<FileDisc> FileDisc::open(const std::vector<DiscFile>& files, std::string& error) {
    std::unique_ptr<FileDisc> disc(new FileDisc());
    std::size_t tracks = 0;
    for (const DiscFile& source : files)
        tracks += source.track_starts.size();
    // The track total is checked before any file is opened.
    if (tracks > static_cast<std::size_t>(pc::kCdMaxTracks)) {
        error = "the disc would have " + std::to_string(tracks) +
                " tracks; an audio CD holds at most " + std::to_string(pc::kCdMaxTracks);
        return nullptr;
    }
    std::uint64_t sector = pc::kCdFirstTrackSector;
    for (const DiscFile& source : files) {
        if (const char* kind = not_a_regular_file_kind(source.path)) {
            error = source.path + ": " + kind + ", not a file; a track must be a regular file";
            return nullptr;
        }
        std::unique_ptr<AudioFile> file = open_file(source, true, error);
        if (file == nullptr)
            return nullptr;
        // A file whose first frames do not decode is refused now, not in the middle of a run.
        std::vector<float> probe(static_cast<std::size_t>(std::max(file->channels(), 1)));
        const bool decodes = file->channels() <= kMostFileChannels && file->frames() > 0 &&
                             file->read(probe.data(), 1) == 1;
        if (!decodes) {
            error = source.path + ": cannot be decoded (no audio in it)";
            return nullptr;
        }
        File entry;
        entry.source = source;
        entry.format = file->format();
        entry.frames = file->frames();
        const std::uint32_t rate = entry.format.rate;
        const std::uint64_t frames = entry.frames;
        // Audio before the first INDEX 01 is skipped. A first start of 150 at 48000 Hz skips 150 *
        // 48000 / 75 = 96000 frames.
        const std::uint64_t skip =
            std::uint64_t{source.track_starts.front()} * rate / pc::kCdSectorsPerSecond;
        for (std::size_t i = 0; i < source.track_starts.size(); ++i) {
            const std::uint64_t at =
                std::uint64_t{source.track_starts[i]} * rate / pc::kCdSectorsPerSecond;
            if (at >= frames) {
                error = source.path + ": track " + std::to_string(disc->track_sectors_.size() + 1) +
                        " starts after the end of the file";
                return nullptr;
            }
            // Rechecked here because these starts need not come from the cue parser.
            if (i > 0 && source.track_starts[i] <= source.track_starts[i - 1]) {
                error = source.path + ": tracks do not rise";
                return nullptr;
            }
            // Cue times count directly as sectors from where this file begins. A file placed at
            // sector 1000 with starts 300 and 4800 gives tracks at 1000 and 5500.
            disc->track_sectors_.push_back(static_cast<std::uint32_t>(
                sector + source.track_starts[i] - source.track_starts[0]));
        }
        entry.skip = skip;
        entry.first = sector * kSectorFrames;
        // The length runs from the first track to the end of the file, in CD frames. The next file
        // starts at the next whole sector after it.
        entry.length = cd_frames(frames - skip, rate);
        sector += (entry.length + kSectorFrames - 1) / kSectorFrames;
        if (sector > kMaxSectors) {
            error = source.path + ": the disc would last more than 255 minutes";
            return nullptr;
        }
        disc->files_.push_back(std::move(entry));
    }
    // The lead-out is the sector just past the last file.
    disc->lead_out_ = static_cast<std::uint32_t>(sector);
    return disc;
}

std::uint32_t FileDisc::track_start(int track) const {
    // Any out-of-range track number answers with the lead-out.
    if (track < 1 || track > track_count())
        return lead_out_;
    return track_sectors_[static_cast<std::size_t>(track - 1)];
}

void FileDisc::read_audio(std::uint64_t position, float* out, std::size_t frames) {
    while (frames > 0) {
        // The file at `position`, or the silence up to the next one.
        std::size_t index = 0;
        // Finds the first file that has not ended at or before `position`. The search starts again
        // from the first file on every pass.
        while (index < files_.size() && files_[index].first + files_[index].length <= position)
            ++index;
        std::size_t count = frames;
        // A read is cut at the end of the current file, or, in a gap, at the start of the next
        // file. It then continues with what follows.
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

void FileDisc::inserted() {
    // Forgetting the open file makes the next decode reopen it and check it again.
    decoder_.reset();
    decoder_file_ = ~std::size_t{0};
}

void FileDisc::report(File& file, const std::string& why) {
    // Each file is reported at most once, however many reads fail on it.
    if (file.reported)
        return;
    file.reported = true;
    std::fprintf(stderr, "morvane: %s; its tracks play silence\n", why.c_str());
}

// The decoder of file `index`, opened again when the drive comes to it: whatever the file
// holds now is checked against what the disc was made from.
bool FileDisc::open_decoder(std::size_t index) {
    // The same file answers from the last attempt, so a file that failed is not retried until
    // another file is opened or inserted runs.
    if (decoder_file_ == index)
        return decoder_ != nullptr;
    decoder_.reset();
    decoder_file_ = index;
    next_offset_ = ~std::uint64_t{0};  // position unknown: seek first
    File& file = files_[index];
    std::string error;
    if (const char* kind = not_a_regular_file_kind(file.source.path)) {
        report(file, file.source.path + ": now " + kind);
        return false;
    }
    std::unique_ptr<AudioFile> opened = open_file(file.source, false, error);
    if (opened == nullptr) {
        // An error beginning with the path (rfind at 0 is a prefix test) is reworded to say the
        // file can no longer be read.
        report(file, error.rfind(file.source.path, 0) == 0
                         ? file.source.path + ": cannot be read any more" +
                               error.substr(file.source.path.size())
                         : error);
        return false;
    }
    // Any change in the format makes the file silent rather than decoding it under the old
    // assumptions.
    if (!(opened->format() == file.format)) {
        report(file, file.source.path + ": changed since the disc was made (" +
                         describe(file.format) + ", now " + describe(opened->format()) + ")");
        return false;
    }
    decoder_ = std::move(opened);
    return true;
}

// `frames` 44.1 kHz frames of file `index` from `offset` (counted from its first track).
void FileDisc::decode(std::size_t index, std::uint64_t offset, float* out, std::size_t frames) {
    if (!open_decoder(index)) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    const File& file = files_[index];
    // A read that does not follow the last one seeks to skip plus the offset scaled to the file's
    // rate. For example, offset 44100 at 48000 Hz with no skip lands on frame 48000. The resampler
    // is reset so that history from the old place is not blended in.
    if (offset != next_offset_) {
        decoder_frame_ = file.skip + offset * file.format.rate / pc::kCdSampleRate;
        decoder_->seek(decoder_frame_);
        resampler_.reset();
    }
    if (file.format.rate == pc::kCdSampleRate)
        pull(out, frames);
    else
        resampler_.read(out, frames, file.format.rate, pc::kCdSampleRate);
    // The next contiguous read starts here, and only that read avoids a seek.
    next_offset_ = offset + frames;
}

// Frames of the open file at its own rate, as stereo; silence past its end. The frames are
// decoded at the channel count of the decoder itself, whatever the disc was made from.
void FileDisc::pull(float* out, std::size_t frames) {
    std::size_t done = 0;
    if (decoder_ != nullptr) {
        // Mono is copied to both sides; with more than two channels, only the first two are kept.
        const auto channels = static_cast<std::size_t>(decoder_->channels());
        scratch_.resize(frames * channels);
        done = decoder_->read(scratch_.data(), frames);
        for (std::size_t n = 0; n < done; ++n) {
            const float* frame = &scratch_[n * channels];
            out[2 * n] = frame[0];
            out[2 * n + 1] = channels > 1 ? frame[1] : frame[0];
        }
        File& file = files_[decoder_file_];
        // The frames the file should still hold, from its recorded length. A short read is
        // reported only when it stops before that point, so reading past the end is silent.
        const std::uint64_t due =
            decoder_frame_ < file.frames
                ? std::min<std::uint64_t>(frames, file.frames - decoder_frame_)
                : 0;
        if (done < due)
            report(file, file.source.path + ": stopped decoding after " +
                             seconds_text(decoder_frame_ + done, file.format.rate) + " (" +
                             (decoder_->failed() ? "damaged" : "cut short") + ")");
        decoder_frame_ += done;
    }
    // Anything not decoded, including everything when no decoder is open, becomes silence.
    std::fill(out + done * 2, out + frames * 2, 0.0f);
}

}  // namespace host
