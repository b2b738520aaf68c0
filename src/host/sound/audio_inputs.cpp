/*
 * Turns the --line and --mic specs into analogue sources and keeps them for the machine's inputs.
 * open() builds both with make_audio_source, records which of them play a file and the longer
 * file's length, and with --auto-level builds a level over each. hold() then wraps each source in
 * a HeldSource and rebuilds the levels over the wrapper, and connect() gives the machine the level
 * when there is one, else the source. play_songs() points the file sources at one shared song
 * stream. The last two functions print the capture devices for --list-audio.
 */
#include "host/sound/audio_inputs.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sound/audio_sources.h"
#include "host/sound/audio_system.h"
#include "host/sound/demo_tune.h"

namespace host {

// Matches the spec by exact name or by prefix, in a fixed order. The file, tone, demo and silence
// forms work in any run; the capture forms work only when live. A failure returns null with a
// non-empty error, and that error is how callers tell a failure from silence.
std::unique_ptr<pc::AnalogueSource> make_audio_source(const std::string& spec, bool live,
                                                      const pc::Clock* clock, std::string& error,
                                                      pc::Nanoseconds* length) {
    // The error is cleared first, so an empty error on return means success.
    error.clear();
    if (length != nullptr) {
        *length = 0;
    }
    if (spec == "silence") {
        return nullptr;
    }
    if (spec == "demo") {
        return std::make_unique<DemoTuneSource>();
    }
    // The digits after the five-character prefix give the frequency; strtoul gives 0 when there
    // are none, so "tone:abc" builds a 0 Hz tone.
    if (spec.rfind("tone:", 0) == 0) {
        return std::make_unique<ToneSource>(
            static_cast<std::uint32_t>(std::strtoul(spec.c_str() + 5, nullptr, 10)));
    }
    if (spec.rfind("file:", 0) == 0) {
        const std::string path = spec.substr(5);
        // Checking readability first gives a missing or forbidden file the system's own reason
        // before any decoder tries it.
        if (access(path.c_str(), R_OK) != 0) {
            error = "cannot read " + path + ": " + std::strerror(errno) + "; check the file name";
            return nullptr;
        }
        AudioFile::Failure failure = AudioFile::Failure::none;
        auto source = FileSource::open(path, clock, error, &failure);
        // Only an unrecognised format gets the list of file kinds. A trailing full stop is dropped
        // so that the hint joins the message as one sentence.
        if (!source && failure == AudioFile::Failure::unrecognised) {
            if (!error.empty() && error.back() == '.') {
                error.pop_back();
            }
            error += "; give a sound file such as WAV, FLAC, Ogg, MP3 or a tracker module";
        }
        if (source && length != nullptr) {
            *length = source->length();
        }
        return source;
    }
    // Everything below needs a capture device, and a headless run opens none.
    if (!live) {
        error = "\"" + spec +
                "\": capture devices need a window run (headless runs take "
                "file:, tone:, demo or silence)";
        return nullptr;
    }
    if (spec == "default") {
        return std::make_unique<CaptureSource>(std::string());
    }
    if (spec == "monitor") {
        const std::string monitor = default_monitor_name();
        if (monitor.empty()) {
            error =
                "no monitor of an audio output found; check that PulseAudio or PipeWire "
                "runs, or pick a device from morvane --list-audio";
            return nullptr;
        }
        return std::make_unique<CaptureSource>(monitor);
    }
    // The name must match a listed capture device exactly. The list is asked for afresh on each
    // call.
    if (spec.rfind("device:", 0) == 0) {
        const std::string name = spec.substr(7);
        for (const std::string& device : capture_device_names()) {
            if (device == name) {
                return std::make_unique<CaptureSource>(name);
            }
        }
        error = "no capture device \"" + name + "\"; pick one from morvane --list-audio";
        return nullptr;
    }
    error = "bad audio source \"" + spec + "\"";
    return nullptr;
}

// Empty options pick the defaults. When live, the line prefers the default output's monitor if
// there is one, else "default", and the mic is "default". When headless, both are silence.
bool AudioInputs::open(const HostOptions& options, const pc::Clock* clock, std::string& error) {
    const bool live = !options.headless;
    std::string line = options.line, mic = options.mic;
    if (line.empty()) {
        line = live ? (default_monitor_name().empty() ? "default" : "monitor") : "silence";
    }
    if (mic.empty()) {
        mic = live ? "default" : "silence";
    }
    // Asked for by name, the default capture device must exist.
    for (const auto& [option, spec] : {std::pair{"--line", options.line}, {"--mic", options.mic}}) {
        // Only a spec written as "default" is checked here. The defaults filled in above are not,
        // so with no device such an input opens anyway and stays silent when first read.
        if (live && spec == "default" && capture_device_names().empty()) {
            error = std::string(option) +
                    ": no audio capture device found; check that PulseAudio or PipeWire runs, "
                    "or use file:PATH";
            return false;
        }
    }
    pc::Nanoseconds line_length = 0, mic_length = 0;
    line_ = make_audio_source(line, live, clock, error, &line_length);
    // make_audio_source clears the error itself, so a non-empty one is this source's failure. A
    // failing line returns before the mic is tried.
    if (!error.empty()) {
        error = "--line: " + error;
        return false;
    }
    mic_ = make_audio_source(mic, live, clock, error, &mic_length);
    if (!error.empty()) {
        error = "--mic: " + error;
        return false;
    }
    // For example, a 3-minute line file and a 4-minute mic file give 4 minutes. Other kinds of
    // source add 0.
    song_length_ = std::max(line_length, mic_length);
    // dynamic_cast gives null for sources that are not file players. The pointers stay valid after
    // hold(), because moving the owning pointer does not move the object.
    line_file_ = dynamic_cast<FileSource*>(line_.get());
    mic_file_ = dynamic_cast<FileSource*>(mic_.get());
    // Each level is built over the source as it is now, which is why hold() builds it again after
    // wrapping.
    if (options.auto_level) {
        line_level_ = line_ ? std::make_unique<AutoLevelSource>(*line_) : nullptr;
        mic_level_ = mic_ ? std::make_unique<AutoLevelSource>(*mic_) : nullptr;
    }
    return true;
}

// Each present source moves into a HeldSource, which takes its place as owner. held_line_ and
// held_mic_ keep plain pointers for release_hold().
void AudioInputs::hold() {
    const auto wrap = [](std::unique_ptr<pc::AnalogueSource>& source, HeldSource*& held) {
        if (source) {
            auto wrapper = std::make_unique<HeldSource>(std::move(source));
            held = wrapper.get();
            source = std::move(wrapper);
        }
    };
    wrap(line_, held_line_);
    wrap(mic_, held_mic_);
    // The automatic level hears the held input, not the source under it.
    if (line_level_) {
        line_level_ = std::make_unique<AutoLevelSource>(*line_);
    }
    if (mic_level_) {
        mic_level_ = std::make_unique<AutoLevelSource>(*mic_);
    }
}

// Null pointers are skipped, so this does nothing before hold() or for silent inputs.
void AudioInputs::release_hold() {
    for (HeldSource* held : {held_line_, held_mic_}) {
        if (held != nullptr) {
            held->release();
        }
    }
}

// Nothing is made when neither input plays a file. Otherwise one SongSpeakers over the speakers is
// owned here and shared by both file sources.
void AudioInputs::play_songs(SpeakerSink& speakers) {
    if (line_file_ == nullptr && mic_file_ == nullptr) {
        return;
    }
    song_speakers_ = std::make_unique<SongSpeakers>(speakers);
    for (FileSource* file : {line_file_, mic_file_}) {
        if (file != nullptr) {
            file->set_song_sink(song_speakers_.get());
        }
    }
}

void AudioInputs::connect(pc::AnalogueInputs& inputs) const {
    inputs.line = line_level_ ? line_level_.get() : line_.get();
    inputs.mic = mic_level_ ? mic_level_.get() : mic_.get();
}

// The entry equal to default_name gets the mark. An empty monitor shows as "(none)".
std::string audio_device_list(const std::vector<std::string>& names,
                              const std::string& default_name, const std::string& monitor) {
    std::string text = "Audio capture devices (use --line=device:NAME or --mic=device:NAME):\n";
    if (names.empty()) {
        text += "  (none)\n";
    }
    for (const std::string& name : names) {
        text +=
            "  " + name + (name == default_name ? "  (default: --mic, --line=default)" : "") + "\n";
    }
    text += "Monitor of the default output (--line=monitor): " +
            (monitor.empty() ? std::string("(none)") : monitor) + "\n";
    return text;
}

bool list_audio_devices() {
    std::string error;
    // Audio is started before the device queries below; on failure the reason is printed and false
    // is returned.
    if (!start_audio(error)) {
        std::fprintf(stderr, "morvane: no audio: %s\n", error.c_str());
        return false;
    }
    const std::vector<std::string> names = capture_device_names();
    std::fputs(audio_device_list(names, default_capture_name(), default_monitor_name()).c_str(),
               stdout);
    return true;
}

}  // namespace host
