/*
 * Draws the VGA scan-out into a kept picture and redraws it only on the first call, after the
 * VGA's change count moves, or when a text screen's blink phase has turned since the previous
 * call.
 */
#include "host/picture/scanout_source.h"

#include "pc/video/vga.h"

namespace host {

bool ScanoutSource::changed(const pc::Vga& vga, pc::Nanoseconds now) const {
    const bool blinking = vga.mode() == pc::Vga::Mode::text;
    return time_ == pc::kNever || vga.change_count() != changes_ ||
           (blinking && !(blink_phase(now) == blink_phase(time_)));
}

const Picture& ScanoutSource::draw(const pc::Vga& vga, const pc::Mouse* mouse,
                                   pc::Nanoseconds now) {
    if (changed(vga, now)) {
        render_scanout(vga, mouse, now, picture_);
        changes_ = vga.change_count();
    }
    // Set even when nothing was redrawn, so the next blink check compares against this call.
    time_ = now;
    return picture_;
}

}  // namespace host
