// Sources for the sound card's line and microphone inputs: a test tone, an audio file
// (libsndfile or libopenmpt) and a live capture device (SDL).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sound/audio_file.h"
#include "host/sound/file_resampler.h"
#include "host/sound/live_input.h"
#include "pc/sound/analogue.h"

namespace pc {
class Clock;
}

namespace host {

class SongSink;

// A sine of `hertz` at half full scale on both channels.
class ToneSource : public pc::AnalogueSource {
  public:
    explicit ToneSource(std::uint32_t hertz) : hertz_(hertz) {}
    void read(float* out, std::size_t frames, std::uint32_t rate) override;

  private:
    std::uint32_t hertz_;
    std::uint64_t sample_ = 0;  // counted modulo the rate: the phase is exact
    std::uint32_t rate_ = 0;
};

// An audio file played once (then silence), converted to the requested rate. The file
// keeps pace with the machine clock from the first read on: when the card has not
// listened for a while, the part it missed is skipped.
class FileSource : public pc::AnalogueSource {
  public:
    ~FileSource() override;
    // Null with `error` (and `failure`, when given) set when the file cannot be played.
    static std::unique_ptr<FileSource> open(const std::string& path, const pc::Clock* clock,
                                            std::string& error,
                                            AudioFile::Failure* failure = nullptr);
    void read(float* out, std::size_t frames, std::uint32_t rate) override;
    void skip(float* scratch, std::size_t frames, std::uint32_t rate) override;
    std::uint32_t file_rate() const { return file_rate_; }
    // Where the frames the card hears from the file go too (the speakers; null: nowhere).
    // Each frame goes once: the file's run-in after a jump is not handed on again, and
    // what the card skips (the input muted or not chosen) is not handed on.
    void set_song_sink(SongSink* sink) { song_sink_ = sink; }
    // The file's playing time (counted by decoding when its header does not state it
    // plausibly).
    std::int64_t length() const { return audio_file_nanoseconds(*file_); }

  private:
    FileSource();
    void pull(float* out, std::size_t frames);
    // The file frame the card hears next: what was pulled, less the converter's lag and the
    // frames converted ahead.
    std::uint64_t next_heard_frame() const;
    // Makes `frame` the next frame pulled.
    void seek_to(std::uint64_t frame);
    // Starts the conversion at `rate` anew so that its next output is file frame `frame`.
    void restart_at(std::uint64_t frame, std::uint32_t rate);

    std::unique_ptr<AudioFile> file_;
    int channels_ = 0;
    std::uint32_t file_rate_ = 0;
    std::vector<float> block_;  // frames read from the file in one call, all its channels
    std::size_t block_frames_ = 0;
    std::size_t block_begin_ = 0, block_end_ = 0;  // frames not yet delivered
    std::uint64_t block_first_ = 0;                // file frame of the block's first frame
    std::uint64_t pulled_ = 0;                     // frames pulled (silence after the end too)
    SongSink* song_sink_ = nullptr;
    std::uint64_t song_handed_ = 0;  // file frames before this one went to the song sink
    bool heard_ = true;              // false while the card skips the input
    const pc::Clock* clock_ = nullptr;
    bool started_ = false;
    std::uint64_t start_time_ = 0;
    std::uint64_t delivered_ = 0;  // output frames since the first read
    std::uint32_t output_rate_ = 0;
    bool ended_ = false;  // the file has nothing more to read
    FileResampler resampler_;
    // Frames converted ahead at `output_rate_`; [converted_begin_, converted_end_) not yet
    // delivered.
    std::vector<float> converted_;
    std::size_t converted_begin_ = 0, converted_end_ = 0;
};

// A live SDL capture device, opened at the first read at the card's rate (so an unused
// input does not record, and the sound server converts the rate once if it must).
class CaptureSource : public pc::AnalogueSource {
  public:
    // `device` empty: the default capture device.
    explicit CaptureSource(std::string device);
    ~CaptureSource() override;
    void read(float* out, std::size_t frames, std::uint32_t rate) override;
    // Muted: the device is not opened for it, and an open one drops what it captured.
    void skip(float* scratch, std::size_t frames, std::uint32_t rate) override;
    bool open(std::uint32_t rate, std::string& error);

  private:
    static void callback(void* self, std::uint8_t* stream, int length);

    std::string device_name_;
    std::uint32_t device_ = 0;
    bool tried_ = false;
    std::unique_ptr<LiveInput> input_;
};

// Capture devices SDL offers, with monitors of outputs included.
std::vector<std::string> capture_device_names();
// The default capture device's name, or empty when the sound system does not say.
std::string default_capture_name();
// The monitor of the default output ("Monitor of ..."), or empty.
std::string default_monitor_name();

}  // namespace host
