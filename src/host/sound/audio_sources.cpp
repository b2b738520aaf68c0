/*
 * Supplies stereo float frames for the machine's analogue inputs from a sine tone, a decoded audio
 * file resampled to the card's rate, or an SDL capture device, and answers the device-name queries
 * the options use. A FileSource fills its resampler's input in pull() from blocks read from its
 * AudioFile. Its read() serves the card from a small buffer of converted frames and, given a
 * clock, jumps the file ahead when the card falls behind real time. A CaptureSource opens its
 * device on its first read, and SDL's callback feeds a LiveInput that read() drains.
 */
#include "host/sound/audio_sources.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "host/sound/audio_system.h"
#include "host/sound/song_speakers.h"
#include "pc/machine/clock.h"

namespace host {
namespace {

// Capture runs at the card's rate when it is one a sound server takes, else at this one.
constexpr std::uint32_t kCaptureRate = 48000;
// A rate outside this range is not asked of the device; kCaptureRate is asked for instead.
constexpr std::uint32_t kCaptureRateLowest = 8000, kCaptureRateHighest = 192000;
// This counts samples across all channels, so a block holds fewer frames as the channel count
// grows.
constexpr std::size_t kFileBlockSamples = 32768;  // read from a file at once
// A file is converted this many frames ahead: the card reads a few frames at a time, and
// the converter's cost is mostly per call.
constexpr std::size_t kConvertedAheadFrames = 256;

// Starts audio through start_audio and keeps only whether it worked. The queries below return
// empty when it fails.
bool init_audio() {
    std::string error;
    return start_audio(error);
}

// Frames a capture device delivers at once: the power of two nearest to 10 ms. Each fragment
// wakes a thread, and each millisecond of it is delay between the sound and the picture.
std::uint16_t capture_fragment_frames(std::uint32_t rate) {
    // Doubles from 64, up to at most 4096, until 1.5 times the size reaches 10 ms of frames. At
    // 48000 Hz, 10 ms is 480 frames. At 256 the test is 384 < 480, so it goes on to 512. At 512
    // the test is 768, which stops it at 512.
    std::uint16_t frames = 64;
    while (frames < 4096 && frames * 3 / 2 < rate / 100)
        frames *= 2;
    return frames;
}

}  // namespace

// ----- ToneSource -----

void ToneSource::read(float* out, std::size_t frames, std::uint32_t rate) {
    // A rate of 0 gives silence and leaves the phase where it was.
    if (rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    // sample_ counts within one second at rate_. On a rate change it is scaled so the tone keeps
    // its place in that second: sample 24000 at 48000 Hz becomes 22050 at 44100 Hz.
    if (rate != rate_) {
        sample_ = rate_ == 0 ? 0 : sample_ * rate / rate_;
        rate_ = rate;
    }
    for (std::size_t n = 0; n < frames; ++n) {
        // The phase is (sample × hertz mod rate) / rate, exact in integers. Since sample_ wraps
        // each second, the product stays small. The amplitude is half of full scale on both
        // channels.
        const double phase = static_cast<double>((sample_ * hertz_) % rate) / rate;
        const auto value = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * phase));
        out[2 * n] = value;
        out[2 * n + 1] = value;
        sample_ = (sample_ + 1) % rate;
    }
}

// ----- FileSource -----

FileSource::FileSource()
    : resampler_([this](float* out, std::size_t frames) { pull(out, frames); }),
      converted_(kConvertedAheadFrames * 2) {}

FileSource::~FileSource() = default;

std::unique_ptr<FileSource> FileSource::open(const std::string& path, const pc::Clock* clock,
                                             std::string& error, AudioFile::Failure* failure) {
    AudioFile::Failure why = AudioFile::Failure::none;
    std::unique_ptr<AudioFile> file = AudioFile::open(path, {}, error, why);
    // The failure kind is written whether or not the file opened; it is none on success.
    if (failure != nullptr)
        *failure = why;
    if (file == nullptr)
        return nullptr;
    std::unique_ptr<FileSource> source(new FileSource());
    source->channels_ = file->channels();
    source->file_rate_ = file->rate();
    source->file_ = std::move(file);
    source->clock_ = clock;
    source->block_frames_ =
        std::max<std::size_t>(1, kFileBlockSamples / static_cast<std::size_t>(source->channels_));
    source->block_.resize(source->block_frames_ * static_cast<std::size_t>(source->channels_));
    return source;
}

// This is the resampler's input. It reads a new block only when the current one is used up, and
// pads with silence after the end. block_first_ is the file frame at the block's start, so the
// next block starts at block_first_ + block_end_.
void FileSource::pull(float* out, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    while (done < frames) {
        if (block_begin_ == block_end_) {
            // A short block marks the end, whether it came from the end of the file or from an
            // error, so no read follows it.
            if (ended_) {
                break;
            }
            block_first_ += block_end_;
            block_begin_ = 0;
            block_end_ = file_->read(block_.data(), block_frames_);
            ended_ = block_end_ < block_frames_;
            continue;
        }
        const std::size_t n = std::min(frames - done, block_end_ - block_begin_);
        const float* frame = block_.data() + block_begin_ * channels;
        float* target = out + done * 2;
        if (channels == 2) {
            std::copy(frame, frame + n * 2, target);
        } else {
            // Mono on both sides; of more channels, the first two.
            const std::size_t right = channels > 1 ? 1 : 0;
            for (std::size_t i = 0; i < n; ++i, frame += channels) {
                *target++ = frame[0];
                *target++ = frame[right];
            }
        }
        block_begin_ += n;
        done += n;
    }
    // Frames not filled after the end become silence, so the resampler always gets the full count.
    std::fill(out + done * 2, out + frames * 2, 0.0f);
    // The song stream gets each file frame once. song_handed_ marks how far it has been given, so
    // frames pulled again after a backward seek are not sent twice. Example: with pulled_ 1000,
    // 256 frames and song_handed_ 1100, frames 1100 to 1255 go out, starting 100 frames into out.
    if (song_sink_ != nullptr && pulled_ + frames > song_handed_) {
        const std::uint64_t first = std::max(pulled_, song_handed_);
        if (heard_) {
            song_sink_->song(out + (first - pulled_) * 2,
                             static_cast<std::size_t>(pulled_ + frames - first), file_rate_);
        }
        song_handed_ = pulled_ + frames;
    }
    pulled_ += frames;
}

std::uint64_t FileSource::next_heard_frame() const {
    // Gives the file frame the card hears next. From pulled_ it takes the input the resampler
    // holds unused and the buffered converted frames, turned back into file frames. Example:
    // pulled_ 10000, 40 frames unused, and 128 frames buffered at 48000 Hz from a 44100 Hz file.
    // The buffer is 117 file frames, which gives 9843. The result never goes below 0.
    const std::uint64_t lag = resampler_.unused_input();
    const std::uint64_t ahead =
        output_rate_ == 0
            ? 0
            : std::uint64_t{converted_end_ - converted_begin_} * file_rate_ / output_rate_;
    return pulled_ > lag + ahead ? pulled_ - lag - ahead : 0;
}

void FileSource::seek_to(std::uint64_t frame) {
    // A frame inside the block in hand only moves the read position; any other frame drops the
    // block and asks the file to seek.
    if (frame >= block_first_ && frame < block_first_ + block_end_) {
        block_begin_ = static_cast<std::size_t>(frame - block_first_);
    } else {
        block_begin_ = block_end_ = 0;
        block_first_ = frame;
        // Past the end (or a file that cannot seek): silence from here.
        ended_ = !file_->seek(frame);
    }
    // The resampler and the converted buffer are cleared so that frames from the old position are
    // not played, and pulled_ follows the seek.
    pulled_ = frame;
    resampler_.reset();
    converted_begin_ = converted_end_ = 0;
}

void FileSource::restart_at(std::uint64_t frame, std::uint32_t rate) {
    // The conversion runs in from up to kConvertedAheadFrames output frames before, so that
    // its filter holds the file's own history at `frame` (not the silence it starts with).
    const std::uint64_t run_in =
        std::min<std::uint64_t>(kConvertedAheadFrames, frame * rate / file_rate_);
    // Example: frame 1000 at 48000 Hz from a 44100 Hz file. run_in is min(256, 1088), which is 256
    // output frames. The seek goes to 1000 − 235 = 765, and the 256 run-in frames land in
    // converted_, which stays marked empty so they are never played.
    seek_to(frame - run_in * file_rate_ / rate);
    resampler_.read(converted_.data(), static_cast<std::size_t>(run_in), file_rate_, rate);
}

void FileSource::skip(float* scratch, std::size_t frames, std::uint32_t rate) {
    // The file moves on with the card's time, but what the card does not hear is not
    // played either.
    heard_ = false;
    // With heard_ false, pull() still moves song_handed_ past these frames but sends nothing to
    // the song stream.
    read(scratch, frames, rate);
    heard_ = true;
}

void FileSource::read(float* out, std::size_t frames, std::uint32_t rate) {
    // A rate of 0 gives silence and moves nothing on.
    if (rate == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    // A new rate: the conversion starts again from the frame the card hears next.
    if (output_rate_ != 0 && rate != output_rate_)
        restart_at(next_heard_frame(), rate);
    // With a clock, delivered_ counts output frames since start_time_. When real time is ahead by
    // more than a tenth of a second plus this read, the file jumps on by the missed frames.
    if (clock_ != nullptr) {
        const std::uint64_t now = clock_->now();
        if (!started_ || rate != output_rate_) {
            // Count from here at the (new) rate.
            started_ = true;
            start_time_ = now;
            delivered_ = 0;
        } else {
            // Where the file should be by now, less what this read will deliver.
            const std::uint64_t due =
                (now - start_time_) / 1000 * rate / 1'000'000;  // microsecond resolution
            const std::uint64_t slack = rate / 10;
            // Example: due 96000, delivered_ 90000, 512 frames and slack 4800. Since 96000 >
            // 95312, the 5488 missed output frames move the file 5488 × file_rate_ / rate frames
            // on. There is no jump once the file has ended and its last block is spent.
            if (due > delivered_ + frames + slack && (!ended_ || block_begin_ < block_end_)) {
                const std::uint64_t missed = due - delivered_ - frames;
                restart_at(next_heard_frame() + missed * file_rate_ / rate, rate);
                delivered_ += missed;
            }
        }
    }
    output_rate_ = rate;
    delivered_ += frames;
    // Buffered converted frames are used first. When the buffer is empty, a request of at least
    // kConvertedAheadFrames is converted straight into out; a smaller one refills the buffer and
    // copies from it.
    while (frames > 0) {
        if (converted_begin_ == converted_end_) {
            if (frames >= kConvertedAheadFrames) {
                resampler_.read(out, frames, file_rate_, rate);
                return;
            }
            resampler_.read(converted_.data(), kConvertedAheadFrames, file_rate_, rate);
            converted_begin_ = 0;
            converted_end_ = kConvertedAheadFrames;
        }
        const std::size_t n = std::min(frames, converted_end_ - converted_begin_);
        const float* from = converted_.data() + converted_begin_ * 2;
        out = std::copy(from, from + n * 2, out);
        converted_begin_ += n;
        frames -= n;
    }
}

// ----- CaptureSource -----

CaptureSource::CaptureSource(std::string device) : device_name_(std::move(device)) {}

CaptureSource::~CaptureSource() {
    // The device is closed only when an open succeeded.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

bool CaptureSource::open(std::uint32_t rate, std::string& error) {
    // tried_ is set first, so a failed open is not retried on every read.
    tried_ = true;
    if (!start_audio(error)) {
        error = "no audio: " + error;
        return false;
    }
    SDL_AudioSpec want{}, have{};
    // Stereo floats are asked for, and SDL may grant another rate. The LiveInput below is sized
    // from what was granted, not what was asked.
    want.freq = static_cast<int>(
        rate >= kCaptureRateLowest && rate <= kCaptureRateHighest ? rate : kCaptureRate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = capture_fragment_frames(static_cast<std::uint32_t>(want.freq));
    want.callback = &CaptureSource::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(device_name_.empty() ? nullptr : device_name_.c_str(), 1, &want,
                                  &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        error = "cannot open capture device " +
                (device_name_.empty() ? std::string("(default)") : "\"" + device_name_ + "\"") +
                ": " + audio_problem(SDL_GetError());
        return false;
    }
    input_ = std::make_unique<LiveInput>(static_cast<std::uint32_t>(have.freq), have.samples);
    // Unpausing starts the callback, which pushes into input_, so it must come after input_
    // exists.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void CaptureSource::callback(void* self, std::uint8_t* stream, int length) {
    // SDL gives the length in bytes. At two floats per frame, 4096 bytes are 512 frames.
    static_cast<CaptureSource*>(self)->input_->push(
        reinterpret_cast<const float*>(stream),
        static_cast<std::size_t>(length) / (2 * sizeof(float)));
}

void CaptureSource::read(float* out, std::size_t frames, std::uint32_t rate) {
    // The device opens on the first read, at the rate the card asks for then. A failure is printed
    // once, and the input stays silent.
    if (!tried_) {
        std::string error;
        if (!open(rate, error)) {
            std::fprintf(stderr, "morvane: %s; the input stays silent\n", error.c_str());
        }
    }
    if (device_ == 0) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    input_->read(out, frames, rate);
}

void CaptureSource::skip(float* /*scratch*/, std::size_t /*frames*/, std::uint32_t /*rate*/) {
    // Nothing is written to scratch, and nothing happens before the device is open.
    if (device_ != 0)
        input_->drop_all();
}

// Empty when audio cannot start. Names that SDL gives as null are left out.
std::vector<std::string> capture_device_names() {
    std::vector<std::string> names;
    if (!init_audio()) {
        return names;
    }
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::string default_capture_name() {
    if (!init_audio()) {
        return {};
    }
    char* name = nullptr;
    SDL_AudioSpec spec;
    // The last argument, 1, asks for the capture default. The result is empty when audio cannot
    // start or no name comes back. The name is freed with SDL_free once it is copied.
    if (SDL_GetDefaultAudioInfo(&name, &spec, 1) != 0 || name == nullptr) {
        return {};
    }
    std::string found(name);
    SDL_free(name);
    return found;
}

std::string default_monitor_name() {
    // Listing first also starts audio, which the query for the default output below relies on.
    const std::vector<std::string> names = capture_device_names();
    char* output = nullptr;
    SDL_AudioSpec spec;
    // First choice is "Monitor of " plus the default output's name. Failing that, the first device
    // whose name starts with "Monitor of " is taken, else the result is empty.
    if (SDL_GetDefaultAudioInfo(&output, &spec, 0) == 0 && output != nullptr) {
        const std::string wanted = std::string("Monitor of ") + output;
        SDL_free(output);
        for (const std::string& name : names) {
            if (name == wanted) {
                return name;
            }
        }
    }
    for (const std::string& name : names) {
        if (name.rfind("Monitor of ", 0) == 0) {
            return name;
        }
    }
    return {};
}

}  // namespace host
