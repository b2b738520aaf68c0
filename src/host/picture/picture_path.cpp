/*
 * Runs the scan-out through each stage in order and caches the last presented picture, so a
 * repeated request at the same time does no work. present() advances the stages' history and the
 * count; look() goes through each stage's look() and updates neither.
 */
#include "host/picture/picture_path.h"

namespace host {

const Picture& PicturePath::present(const pc::Vga& vga, const pc::Mouse* mouse,
                                    pc::Nanoseconds now) {
    // The cache holds only while the time and the scan-out are unchanged; anything else reruns
    // every stage.
    if (presented_ != nullptr && now == presented_time_ && !scanout_.changed(vga, now)) {
        return *presented_;
    }
    const Picture* picture = &scanout_.draw(vga, mouse, now);
    for (const std::unique_ptr<PictureStage>& stage : stages_) {
        picture = &stage->pass(*picture, now);
    }
    presented_ = picture;
    presented_time_ = now;
    ++presented_count_;
    return *picture;
}

const Picture& PicturePath::look(const pc::Vga& vga, const pc::Mouse* mouse, pc::Nanoseconds now) {
    if (presented_ != nullptr && now == presented_time_ && !scanout_.changed(vga, now)) {
        return *presented_;
    }
    const Picture* picture = &scanout_.draw(vga, mouse, now);
    for (const std::unique_ptr<PictureStage>& stage : stages_) {
        picture = &stage->look(*picture, now);
    }
    return *picture;
}

bool PicturePath::changed(const pc::Vga& vga, pc::Nanoseconds now) const {
    if (presented_ == nullptr || scanout_.changed(vga, now)) {
        return true;
    }
    for (const std::unique_ptr<PictureStage>& stage : stages_) {
        // A stage holding a picture back may pass on something new even when the scan-out is
        // unchanged.
        if (stage->catching_up()) {
            return true;
        }
    }
    return false;
}

}  // namespace host
