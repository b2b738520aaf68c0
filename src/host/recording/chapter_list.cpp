/*
 * Turns track start times into video chapters and their description text. video_chapters maps
 * machine-time starts to milliseconds into the video, keeping only rising ones. chapter_lines
 * prints them to the second.
 */
#include "host/recording/chapter_list.h"

namespace host {

std::vector<Chapter> video_chapters(const std::vector<TrackStart>& starts,
                                    const std::vector<SongDetails>& tracks,
                                    pc::Nanoseconds video_start, pc::Nanoseconds video_end) {
    std::vector<Chapter> chapters;
    for (const TrackStart& start : starts) {
        // Unknown track numbers and starts at or after the video's end are dropped.
        if (start.track < 1 || start.track > static_cast<int>(tracks.size()) ||
            start.time >= video_end) {
            continue;
        }
        const SongDetails& song = tracks[static_cast<std::size_t>(start.track - 1)];
        // The first kept start becomes 0 wherever it lies, even before video_start.
        const pc::Nanoseconds at = chapters.empty() ? 0 : start.time - video_start;
        // A later start must pass the previous chapter, which drops repeats and starts before
        // video_start.
        if (!chapters.empty() && at <= chapters.back().start_ms * pc::kMillisecond) {
            continue;
        }
        chapters.push_back(
            {static_cast<std::int64_t>((at + pc::kMillisecond / 2) / pc::kMillisecond), song.name});
    }
    return chapters;
}

std::string chapter_lines(const std::vector<Chapter>& chapters) {
    std::string text;
    for (const Chapter& chapter : chapters) {
        // To the nearest second.
        text +=
            clock_text((chapter.start_ms + 500) * pc::kMillisecond) + " " + chapter.title + "\n";
    }
    return text;
}

}  // namespace host
