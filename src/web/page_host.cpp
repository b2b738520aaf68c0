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

// How long the program sees a button down, however short the press.
constexpr pc::Nanoseconds kShortestPress = 50 * pc::kMillisecond;

// Pixels as the canvas takes them: bytes R, G, B, A.
constexpr host::PixelLayout kCanvasLayout{0, 8, 16, 0xFF000000};

}  // namespace

void PageHost::poll(pc::Machine& machine) {
    const pc::Nanoseconds now = machine.clock().now();
    if (!press_seen_) {
        press_seen_ = true;
        press_time_ = now;
    }
    if (machine.mouse().buttons() != wanted_buttons_ && now - press_time_ >= kShortestPress) {
        machine.mouse().set_buttons(wanted_buttons_);
    }
    clock_.yield_if_busy(kLongestBusy);
}

void PageHost::set_mouse_buttons(pc::Machine& machine, std::uint16_t buttons) {
    const std::uint16_t held = machine.mouse().buttons();
    const auto pressed = static_cast<std::uint16_t>(buttons & ~held);
    if (pressed != 0) {
        machine.mouse().set_buttons(static_cast<std::uint16_t>(held | pressed));
        press_seen_ = false;
    }
    wanted_buttons_ = buttons;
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

int PageHost::program_exit(pc::Machine& machine, int code) {
    std::string text;
    if (machine.vga().mode() == pc::Vga::Mode::text) {
        text = host::text_screen_non_blank_rows(std::as_const(machine.vga()).video_memory());
    }
    EM_ASM({ Module.programEnded($0, UTF8ToString($1)); }, code, text.c_str());
    return code;
}

}  // namespace web
