/*
 * Works out which song is current and how far into it play is. A single song file is timed from
 * its start, and a disc track is found from the drive's head position. moment() expects rising
 * times. It remembers the last track and elapsed time it showed, so a paused or held disc keeps
 * showing them. It also appends to starts_ each time the shown track changes.
 */
#include "host/songs/now_playing.h"

#include <algorithm>
#include <utility>

#include "pc/cd/cd_drive.h"

namespace host {
namespace {

pc::Nanoseconds sectors_time(std::int64_t sectors) {
    // Multiplying before dividing keeps sub-second precision in whole nanoseconds.
    return static_cast<pc::Nanoseconds>(sectors * pc::kSecond /
                                        static_cast<std::int64_t>(pc::kCdSectorsPerSecond));
}

}  // namespace

void NowPlaying::set_song(SongDetails song) {
    drive_ = nullptr;
    songs_.clear();
    songs_.push_back(std::move(song));
}

void NowPlaying::set_disc(pc::CdDrive* drive, std::vector<SongDetails> tracks) {
    drive_ = drive;
    songs_ = std::move(tracks);
}

PanelMoment NowPlaying::moment(pc::Nanoseconds now, pc::Nanoseconds song_start) {
    if (songs_.empty()) {
        return {};
    }
    if (drive_ == nullptr) {
        return {&songs_.front(), song_start == pc::kNever ? 0 : now - song_start};
    }
    const pc::AudioDisc* disc = drive_->disc();
    if (disc == nullptr) {
        return {};
    }
    if (drive_->audio() == pc::CdDrive::Audio::playing && !drive_->audio_held()) {
        const std::uint32_t position = drive_->position();
        int track = 0;
        // Picks the last track whose start is at or before the head: with starts 0, 15000 and
        // 30000, position 20000 gives track 2.
        for (int k = 1; k <= disc->track_count(); ++k) {
            if (disc->track_start(k) <= position) {
                track = k;
            }
        }
        if (track > 0 && track <= static_cast<int>(songs_.size())) {
            // Exact, from where the play reaches the lead-out, when it goes that far.
            const pc::Nanoseconds lead_out = drive_->lead_out_time();
            // Once the drive knows when play reaches the lead-out, the track's start is fixed as
            // that time minus the track's span to the lead-out, rather than taken from the head
            // position.
            const pc::Nanoseconds elapsed =
                lead_out != pc::kNever
                    ? now - (lead_out - sectors_time(std::int64_t{disc->lead_out()} -
                                                     disc->track_start(track)))
                    : sectors_time(std::int64_t{position} - disc->track_start(track));
            if (track != shown_track_) {
                // Recorded only on a change of track, with its start at now - elapsed.
                starts_.push_back({track, now - elapsed});
            }
            shown_track_ = track;
            shown_elapsed_ = elapsed;
        }
    } else if (shown_track_ == 0) {
        // Not started yet: the track the play starts with (where the head waits).
        const std::uint32_t position = drive_->position();
        // Defaults to track 1, and is clamped below to the number of songs.
        int track = 1;
        for (int k = 1; k <= disc->track_count(); ++k) {
            if (disc->track_start(k) <= position) {
                track = k;
            }
        }
        return {
            &songs_[static_cast<std::size_t>(std::min(track, static_cast<int>(songs_.size())) - 1)],
            0};
    }
    return {&songs_[static_cast<std::size_t>(shown_track_ - 1)], shown_elapsed_};
}

}  // namespace host
