// The presented picture's one path, shared by the window, the renders and the page:
// the scan-out, then each stage in the order added (the flash guard, the flash check,
// ...), then the outputs, which all take the picture from here.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/picture/picture_stage.h"
#include "host/picture/scanout_source.h"

namespace host {

class PicturePath {
  public:
    // Puts `stage` after the stages already on the path; the path keeps it.
    template <typename Stage>
    Stage& add_stage(std::unique_ptr<Stage> stage) {
        Stage& added = *stage;
        stages_.push_back(std::move(stage));
        return added;
    }
    // Without stages the scan-out is shown as it is, and an output may draw it straight
    // into its own pixels instead of taking it from present().
    bool has_stages() const { return !stages_.empty(); }

    // The picture presented at machine time `now` (never earlier than the last): the
    // scan-out passed through every stage. Asked again at the same time with the scan-out
    // unchanged, the same picture, without the stages seeing it twice. `mouse` (may be null) adds
    // the text-mode pointer.
    const Picture& present(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now);
    // The picture a presentation at `now` would give, for a one-off view (a snapshot, a
    // screenshot): the stages see it without taking it into their history, so the
    // presented sequence (the video's frames, the window's pictures) stays the same
    // whatever is looked at in between.
    const Picture& look(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now);
    // True when a picture presented at `now` may differ from the last one presented.
    bool changed(const pc::Vga& vga, pc::Nanoseconds now) const;
    // Counts the presentations: an output that shows a picture remembers the count, so it
    // sees a picture another output presented in the meantime.
    std::uint64_t presented_count() const { return presented_count_; }

  private:
    ScanoutSource scanout_;
    std::vector<std::unique_ptr<PictureStage>> stages_;
    const Picture* presented_ = nullptr;
    pc::Nanoseconds presented_time_ = pc::kNever;
    std::uint64_t presented_count_ = 0;
};

}  // namespace host
