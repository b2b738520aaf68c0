// The chapters of an album's video: one per track, from where it began in the video.
#pragma once

#include <string>
#include <vector>

#include "host/recording/encoder_module.h"
#include "host/songs/now_playing.h"

namespace host {

// A chapter for each track start that lies in the video (`video_start` to `video_end`,
// machine time), titled by the track's title; the first starts at 0 (video sites ask for
// it, and the start-up belongs to the first track).
std::vector<Chapter> video_chapters(const std::vector<TrackStart>& starts,
                                    const std::vector<SongDetails>& tracks,
                                    pc::Nanoseconds video_start, pc::Nanoseconds video_end);

// The chapters as video sites read them from a description: "0:00 Title", one a line.
std::string chapter_lines(const std::vector<Chapter>& chapters);

}  // namespace host
