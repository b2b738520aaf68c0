// The window's events: keys and typed text become BIOS key codes, the pointer becomes
// mouse-driver state, and the window's own keys (F12, Alt+Enter, Ctrl+E, closing) act here.

#include "host/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "host/program/key_names.h"
#include "pc/cd/cd_drive.h"
#include "pc/input/keyboard.h"
#include "pc/input/mouse.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

namespace host {
namespace {

// Window events are pumped when the machine is awake anyway and the last pump is this old,
// and the machine is woken for them when it is this much older.
constexpr auto kPumpInterval = std::chrono::milliseconds(16);
constexpr auto kPumpLongest = std::chrono::milliseconds(32);

void push(pc::Machine& machine, std::uint16_t code) {
    machine.keyboard().push(static_cast<std::uint8_t>(code >> 8),
                            static_cast<std::uint8_t>(code & 0xFF));
}

std::optional<std::uint16_t> key_for_keysym(const SDL_Keysym& keysym) {
    const Uint16 mod = keysym.mod;
    const bool alt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const SDL_Keycode sym = keysym.sym;
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return function_key(static_cast<int>(sym - SDLK_F1) + 1, alt     ? 3
                                                                 : ctrl  ? 2
                                                                 : shift ? 1
                                                                         : 0);
    }
    switch (sym) {
        case SDLK_ESCAPE:
            return kKeyEscape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kKeyEnter;
        case SDLK_BACKSPACE:
            return std::uint16_t{0x0E08};
        case SDLK_TAB:
            return shift ? std::uint16_t{0x0F00} : std::uint16_t{0x0F09};
        case SDLK_UP:
            return std::uint16_t{0x4800};
        case SDLK_DOWN:
            return std::uint16_t{0x5000};
        case SDLK_LEFT:
            return std::uint16_t{0x4B00};
        case SDLK_RIGHT:
            return std::uint16_t{0x4D00};
        case SDLK_HOME:
            return std::uint16_t{0x4700};
        case SDLK_END:
            return std::uint16_t{0x4F00};
        case SDLK_PAGEUP:
            return std::uint16_t{0x4900};
        case SDLK_PAGEDOWN:
            return std::uint16_t{0x5100};
        case SDLK_INSERT:
            return std::uint16_t{0x5200};
        case SDLK_DELETE:
            return std::uint16_t{0x5300};
        default:
            break;
    }
    if (sym >= SDLK_a && sym <= SDLK_z && (alt || ctrl)) {
        const char letter = static_cast<char>('a' + (sym - SDLK_a));
        return alt ? alt_letter_key(letter) : ctrl_letter_key(letter);
    }
    if (sym >= SDLK_0 && sym <= SDLK_9 && alt) {
        const char digit = static_cast<char>('0' + (sym - SDLK_0));
        return key_for_name(std::string("alt+") + digit);
    }
    return std::nullopt;  // typed characters arrive as text input
}

}  // namespace

int Window::handle_event(pc::Machine& machine, const SDL_Event& event, bool& close_requested) {
    switch (event.type) {
        case SDL_QUIT:
            close_requested = true;
            notice_ = "closing";
            return 0;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                close_requested = true;
                notice_ = "closing";
            }
            dirty_ = true;
            return 0;
        case SDL_KEYDOWN: {
            const SDL_Keysym& keysym = event.key.keysym;
            if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) &&
                (keysym.mod & KMOD_ALT) != 0) {
                const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                notice_ = full ? "window (Alt+Enter)" : "full screen (Alt+Enter)";
                dirty_ = true;
                return 0;
            }
            if (keysym.sym == SDLK_e && (keysym.mod & KMOD_CTRL) != 0 &&
                (keysym.mod & KMOD_ALT) == 0 && machine.cd_drive() != nullptr) {
                // The drive's eject button: out goes the disc, or back in it comes.
                pc::CdDrive& drive = *machine.cd_drive();
                if (drive.has_disc()) {
                    drive.eject();
                    notice_ = "CD ejected (Ctrl+E puts it back)";
                } else {
                    drive.load();
                    notice_ =
                        drive.has_disc() ? "CD put back (Ctrl+E)" : "no disc to put in (Ctrl+E)";
                }
                return 0;
            }
            if (keysym.sym == SDLK_F12 && (keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_SHIFT)) == 0) {
                screenshot_requested_ = true;
                return 0;
            }
            if (const auto key = key_for_keysym(keysym)) {
                push(machine, *key);
                return 1;
            }
            return 0;
        }
        case SDL_TEXTINPUT: {
            const SDL_Keymod mod = SDL_GetModState();
            if (((mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0) || (mod & KMOD_CTRL) != 0) {
                return 0;  // already handled as Alt/Ctrl+key
            }
            int pushed = 0;
            const std::string_view text = event.text.text;
            for (std::size_t at = 0; at < text.size();) {
                if (const auto key = key_for_typed(next_code_point(text, at))) {
                    push(machine, *key);
                    ++pushed;
                }
            }
            return pushed;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
            SDL_GetWindowSize(window_, &window_width, &window_height);
            output_size(output_width, output_height);
            if (window_width <= 0 || window_height <= 0) {
                return 0;
            }
            int x = 0, y = 0;
            const Uint32 buttons = SDL_GetMouseState(&x, &y);
            const PictureBox box = picture_box(output_width, output_height);
            const int px = x * output_width / window_width - box.x;
            const int py = y * output_height / window_height - box.y;
            if (box.width > 0 && box.height > 0) {
                machine.mouse().set_position(px * 640 / box.width, py * 200 / box.height);
            }
            std::uint16_t state = 0;
            if (buttons & SDL_BUTTON_LMASK)
                state |= 1;
            if (buttons & SDL_BUTTON_RMASK)
                state |= 2;
            if (buttons & SDL_BUTTON_MMASK)
                state |= 4;
            machine.mouse().set_buttons(state);
            return 0;
        }
        default:
            return 0;
    }
}

int Window::poll(pc::Machine& machine, bool& close_requested) {
    if (window_ == nullptr) {
        return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    int pushed = 0;
    if (now - last_pump_ >= kPumpInterval) {
        last_pump_ = now;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            pushed += handle_event(machine, event, close_requested);
        }
    }
    if (pacing_.due(now)) {
        show_if_changed(machine, now);
    }
    return pushed;
}

bool Window::take_screenshot_request() {
    const bool requested = screenshot_requested_;
    screenshot_requested_ = false;
    return requested;
}

std::string Window::take_notice() {
    return std::exchange(notice_, std::string());
}

pc::Nanoseconds Window::deadline(pc::Machine& machine) const {
    if (window_ == nullptr) {
        return pc::kNever;
    }
    auto next = last_pump_ + kPumpLongest;
    if (dirty_ || picture_changed(machine)) {
        next = std::min(next, pacing_.turn());
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          next - std::chrono::steady_clock::now())
                          .count();
    return machine.clock().now() + static_cast<pc::Nanoseconds>(std::max<std::int64_t>(wait, 0));
}

}  // namespace host
