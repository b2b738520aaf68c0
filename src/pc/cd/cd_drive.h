// The CD-ROM drive: holds a disc (or none), plays audio between two sectors, pauses,
// resumes, stops and ejects. The play position moves with the machine clock, and the
// audio it plays goes to a sink as 44,100 Hz stereo frames, one continuous stream
// (silence while nothing plays) on the machine's time line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/cd/cd_disc.h"
#include "pc/machine/types.h"

namespace pc {

class Clock;

// Where the drive's audio goes: the card's CD input and the speakers (host side).
class CdAudioSink {
  public:
    virtual ~CdAudioSink() = default;
    // `frames` more stereo frames, following the previous ones without a gap.
    virtual void cd_audio(const float* frames, std::size_t count) = 0;
};

class CdDrive : public TimedDevice {
  public:
    enum class Audio { idle, playing, paused };

    explicit CdDrive(const Clock& clock);

    // The disc of this drive (not owned; null: none). It goes in at once.
    void insert(AudioDisc* disc);
    // Takes the disc out (audio stops); load() puts the same disc back.
    void eject();
    void load();
    bool has_disc() const { return disc_ != nullptr && loaded_; }
    // The disc in the drive, or null when the tray is empty.
    AudioDisc* disc() const { return has_disc() ? disc_ : nullptr; }

    // A disc given by the user starts playing from track 1 when the table of contents is
    // first read, as a player does when a disc is put in. Once per run.
    void set_autoplay(bool on) { autoplay_ = on; }
    bool autoplay() const { return autoplay_; }
    // The autoplay plays track `track` alone (0: from track 1 to the disc's end).
    void set_autoplay_track(int track) { autoplay_track_ = track; }
    void table_of_contents_read();
    // Holds the drive's audio back until release_audio(), for a render whose sound card does
    // not listen yet when the disc is first played, which would lose the track's start: the
    // autoplay waits, and a play asked for meanwhile keeps its head on its first sector.
    void hold_audio() { audio_held_ = true; }
    void release_audio();
    bool audio_held() const { return audio_held_; }
    // Morvane has read the table of contents since the disc went in.
    bool contents_read() const { return contents_read_; }

    void set_sink(CdAudioSink* sink) { sink_ = sink; }

    // Plays `count` sectors from `first` (counted from 00:00.00), cut at the lead-out; a
    // play that is running ends first. False when there is no disc or `first` is outside
    // the audio.
    bool play(std::uint32_t first, std::uint32_t count);
    // A running play pauses (resume continues it); otherwise the play is forgotten.
    void stop();
    // Continues a paused play; false when nothing is paused.
    bool resume();
    // Audio stops, the head goes back to the first track.
    void reset();

    Audio audio();
    // The sector under the head.
    std::uint32_t position();
    // The play that is running, paused or last ended: where it (re)starts and its end
    // sector (both 0 after a stop that ended it).
    std::uint32_t resume_start();
    std::uint32_t play_end() const { return end_sector_; }

    // The machine time at which the running play reaches the disc's lead-out (the disc has
    // played out), or kNever when no running play goes that far.
    Nanoseconds lead_out_time() const;
    // The machine time at which the running play ends, or kNever when none runs.
    Nanoseconds play_end_time() const { return next_event(); }

    void advance_to(Nanoseconds now) override;
    Nanoseconds next_event() const override;

  private:
    void catch_up();
    void run(std::uint64_t frames);
    static std::uint64_t frames_at(Nanoseconds time);

    const Clock& clock_;
    AudioDisc* disc_ = nullptr;
    bool loaded_ = false;
    bool autoplay_ = false;
    bool autoplayed_ = false;
    int autoplay_track_ = 0;
    bool audio_held_ = false;
    bool contents_read_ = false;
    CdAudioSink* sink_ = nullptr;

    Audio audio_ = Audio::idle;
    std::uint64_t head_ = std::uint64_t{kCdFirstTrackSector} * kCdSamplesPerSector;
    std::uint64_t end_ = 0;  // sample frame where the play ends
    std::uint32_t start_sector_ = 0, end_sector_ = 0;
    std::uint64_t rendered_ = 0;  // frames of the output stream handed out so far
    std::vector<float> buffer_;
};

}  // namespace pc
