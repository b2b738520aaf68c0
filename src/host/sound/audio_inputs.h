// The line and microphone inputs chosen with --line= and --mic=.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/program/host_options.h"
#include "host/sound/auto_level.h"
#include "host/sound/held_source.h"
#include "host/sound/song_speakers.h"
#include "pc/sound/analogue.h"

namespace pc {
class Clock;
}

namespace host {

class FileSource;

// Builds one input from SPEC (file:PATH, tone:HZ, demo, silence, device:NAME, default, monitor).
// `live` allows capture devices. Null with an empty error means silence.
// `length`, when given, receives a file's playing time (0 for other sources).
std::unique_ptr<pc::AnalogueSource> make_audio_source(const std::string& spec, bool live,
                                                      const pc::Clock* clock, std::string& error,
                                                      pc::Nanoseconds* length = nullptr);

class AudioInputs {
  public:
    // Defaults: live, line = the default output's monitor when there is one, else the
    // default capture device, and mic = the default capture device; headless, silence.
    // With --auto-level both are heard through an automatic level.
    bool open(const HostOptions& options, const pc::Clock* clock, std::string& error);
    void connect(pc::AnalogueInputs& inputs) const;
    // Holds both inputs silent until release_hold() (call before connect).
    void hold();
    void release_hold();
    // The playing time of the longer file input (0 when neither plays a file).
    pc::Nanoseconds song_length() const { return song_length_; }
    // Song files on the inputs play to `speakers` too (the speakers' song stream).
    void play_songs(SpeakerSink& speakers);

  private:
    std::unique_ptr<pc::AnalogueSource> line_;
    std::unique_ptr<pc::AnalogueSource> mic_;
    std::unique_ptr<AutoLevelSource> line_level_;  // null: the input as it is
    std::unique_ptr<AutoLevelSource> mic_level_;
    HeldSource* held_line_ = nullptr;
    HeldSource* held_mic_ = nullptr;
    pc::Nanoseconds song_length_ = 0;
    FileSource* line_file_ = nullptr;  // the inputs that play a file
    FileSource* mic_file_ = nullptr;
    std::unique_ptr<SongSpeakers> song_speakers_;
};

// The --list-audio text: the capture devices, the default one marked, and the monitor.
std::string audio_device_list(const std::vector<std::string>& names,
                              const std::string& default_name, const std::string& monitor);
// --list-audio: prints the capture devices; false when audio is unavailable.
bool list_audio_devices();

}  // namespace host
