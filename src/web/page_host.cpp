#include "web/page_host.h"

#include <emscripten.h>

#include <string>
#include <utility>

#include "host/display/scanout.h"
#include "host/display/text_screen.h"
#include "pc/input/mouse.h"
#include "pc/machine/clock.h"
#include "pc/video/vga.h"

namespace web {
namespace {

// The longest Morvane computes before the browser gets a turn: a display frame, so a
// picture is never held back for more than one.
constexpr pc::Nanoseconds kLongestBusy = 16 * pc::kMillisecond;

// Pixels as the canvas takes them: bytes R, G, B, A.
constexpr host::PixelLayout kCanvasLayout{0, 8, 16, 0xFF000000};

}  // namespace

void PageHost::poll(pc::Machine& /*machine*/) {
    clock_.yield_if_busy(kLongestBusy);
}

bool PageHost::draw(pc::Machine& machine) {
    const pc::Nanoseconds now = machine.clock().now();
    const std::uint64_t changes = machine.vga().change_count();
    if (drawn_time_ != pc::kNever && changes == drawn_changes_ &&
        host::blink_phase(now) == host::blink_phase(drawn_time_)) {
        return false;
    }
    host::scanout_size(machine.vga(), width_, height_);
    rgba_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    host::render_scanout(machine.vga(), machine.config().mouse ? &machine.mouse() : nullptr, now,
                         kCanvasLayout, rgba_.data(), static_cast<std::size_t>(width_));
    drawn_changes_ = changes;
    drawn_time_ = now;
    return true;
}

void PageHost::program_exit(pc::Machine& machine, int code) {
    std::string text;
    if (machine.vga().mode() == pc::Vga::Mode::text) {
        text = host::text_screen_non_blank_rows(std::as_const(machine.vga()).video_memory());
    }
    EM_ASM({ Module.programEnded($0, UTF8ToString($1)); }, code, text.c_str());
}

}  // namespace web
