/*
 * Replaces the chapter list of an FFmpeg output context, freeing any earlier one, so it can be
 * called again before the trailer is written.
 */
#include "host/recording/ffmpeg_chapters.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>

namespace host {

bool set_format_chapters(AVFormatContext* format, const std::vector<Chapter>& chapters,
                         std::int64_t end_ms, int limit) {
    // Each old chapter's metadata and struct are freed, then the array, with the count reset to
    // zero.
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        av_dict_free(&format->chapters[i]->metadata);
        av_freep(&format->chapters[i]);
    }
    av_freep(&format->chapters);
    format->nb_chapters = 0;
    std::size_t count = chapters.size();
    if (limit >= 0) {
        count = std::min(count, static_cast<std::size_t>(limit));
    }
    // No chapters, or a limit of 0, leaves the list empty without allocating.
    if (count == 0) {
        return true;
    }
    format->chapters = static_cast<AVChapter**>(av_calloc(count, sizeof(AVChapter*)));
    if (format->chapters == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (chapter == nullptr) {
            return false;
        }
        chapter->id = static_cast<std::int64_t>(i + 1);
        chapter->time_base = AVRational{1, 1000};
        chapter->start = chapters[i].start_ms;
        // The last chapter ends at end_ms but never before its own start: start 90000 with end_ms
        // 85000 gives end 90000.
        chapter->end = i + 1 < count ? chapters[i + 1].start_ms : std::max(end_ms, chapter->start);
        av_dict_set(&chapter->metadata, "title", chapters[i].title.c_str(), 0);
        format->chapters[i] = chapter;
        // Counted as each chapter is stored, so after a failed allocation FFmpeg sees only filled
        // slots.
        format->nb_chapters = static_cast<unsigned>(i + 1);
    }
    return true;
}

}  // namespace host
