// Which song plays and how far it is: a song file from its first sample on, or the track of
// the disc under the drive's head. Feeds the panel, the chapters and the track files.
#pragma once

#include <vector>

#include "host/display/song_panel.h"
#include "pc/machine/types.h"

namespace pc {
class CdDrive;
}

namespace host {

// Where a track began playing, in machine time.
struct TrackStart {
    int track = 0;
    pc::Nanoseconds time = 0;
};

class NowPlaying {
  public:
    // One song (its length in `song.length`).
    void set_song(SongDetails song);
    // The disc in `drive` (not owned), `tracks[k - 1]` being track k.
    void set_disc(pc::CdDrive* drive, std::vector<SongDetails> tracks);
    bool has_disc() const { return drive_ != nullptr; }
    const std::vector<SongDetails>& tracks() const { return songs_; }

    // What plays at `now` (call with rising times). `song_start`: when the song file began
    // (the card's first sample), kNever before. A disc shows the track under the head, and
    // before it plays the track it will start with.
    PanelMoment moment(pc::Nanoseconds now, pc::Nanoseconds song_start);

    // The disc's tracks in the order they began, as seen by moment().
    const std::vector<TrackStart>& track_starts() const { return starts_; }

  private:
    pc::CdDrive* drive_ = nullptr;
    std::vector<SongDetails> songs_;
    std::vector<TrackStart> starts_;
    int shown_track_ = 0;
    pc::Nanoseconds shown_elapsed_ = 0;
};

}  // namespace host
