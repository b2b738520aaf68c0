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
// Upper bound used by deadline: events are never left unpumped longer than this, even when the
// machine sleeps.
constexpr auto kPumpLongest = std::chrono::milliseconds(32);

// The 16-bit key code is handed over as its high byte, then its low byte.
void push(pc::Machine& machine, std::uint16_t code) {
    machine.keyboard().push(static_cast<std::uint8_t>(code >> 8),
                            static_cast<std::uint8_t>(code & 0xFF));
}

// Only keys that produce no text, or that carry Alt or Ctrl, get a code here. Alt counts only
// without the mode modifier, and it outranks Ctrl, which outranks Shift.
std::optional<std::uint16_t> key_for_keysym(const SDL_Keysym& keysym) {
    const Uint16 mod = keysym.mod;
    const bool alt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const SDL_Keycode sym = keysym.sym;
    // Ctrl+F5 gives function_key(5, 2). Plain F12 never arrives here, because handle_event takes
    // it as the screenshot key, but F12 with a modifier does.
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
    // With both Alt and Ctrl held, Alt wins: Ctrl+Alt+X gives alt_letter_key('x').
    if (sym >= SDLK_a && sym <= SDLK_z && (alt || ctrl)) {
        const char letter = static_cast<char>('a' + (sym - SDLK_a));
        return alt ? alt_letter_key(letter) : ctrl_letter_key(letter);
    }
    if (sym >= SDLK_0 && sym <= SDLK_9 && alt) {
        const char digit = static_cast<char>('0' + (sym - SDLK_0));
        // Alt+digits are looked up by name, so Alt+3 asks for "alt+3".
        return key_for_name(std::string("alt+") + digit);
    }
    // Unmodified letters, digits and shifted symbols return nothing here, so they are not pushed
    // twice.
    return std::nullopt;  // typed characters arrive as text input
}

}  // namespace

// Returns how many keys the event pushed into the machine's keyboard. The window's own keys are
// checked before the general mapping, so they never reach the machine.
int Window::handle_event(pc::Machine& machine, const SDL_Event& event, bool& close_requested) {
    switch (event.type) {
        // Only the flag is set here; pump closes the window after the whole batch of events.
        case SDL_QUIT:
            close_requested = true;
            notice_ = "closing";
            return 0;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                close_requested = true;
                notice_ = "closing";
            }
            // Every window event, not only exposure or resizing, forces the next presentation to
            // redraw everything.
            dirty_ = true;
            return 0;
        case SDL_KEYDOWN: {
            const SDL_Keysym& keysym = event.key.keysym;
            // Any Alt counts here, with or without the mode modifier, unlike key_for_keysym.
            if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) &&
                (keysym.mod & KMOD_ALT) != 0) {
                const Uint32 flags = SDL_GetWindowFlags(window_);
                const bool full = (flags & SDL_WINDOW_FULLSCREEN) != 0;
                // The maximised state is captured only on the way into full screen, because
                // leaving full screen must know what to restore.
                if (!full) {
                    maximised_before_full_screen_ = (flags & SDL_WINDOW_MAXIMIZED) != 0;
                }
                // The fullscreen flag bit is part of the desktop full-screen value, so the test
                // above also sees desktop full screen.
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                if (full && maximised_before_full_screen_) {
                    // Leaving full screen restores the plain window size: maximise again.
                    SDL_MaximizeWindow(window_);
                }
                notice_ = full ? "window (Alt+Enter)" : "full screen (Alt+Enter)";
                dirty_ = true;
                return 0;
            }
            // Ctrl+E is the eject key only when a drive exists; otherwise it falls through and
            // reaches the machine as Ctrl+E.
            if (keysym.sym == SDLK_e && (keysym.mod & KMOD_CTRL) != 0 &&
                (keysym.mod & KMOD_ALT) == 0 && machine.cd_drive() != nullptr) {
                // The drive's eject button: out goes the disc, or back in it comes.
                pc::CdDrive& drive = *machine.cd_drive();
                if (drive.has_disc()) {
                    drive.eject();
                    notice_ = "CD ejected (Ctrl+E puts it back)";
                } else {
                    drive.load();
                    const pc::AudioDisc* disc = drive.disc();
                    // A disc that played by itself when given at start plays again from
                    // track 1, as a player does with a disc put in.
                    const bool plays =
                        drive.autoplay() && disc != nullptr && disc->track_count() > 0 &&
                        drive.play(disc->track_start(1), disc->lead_out() - disc->track_start(1));
                    notice_ = disc == nullptr ? "no disc to put in (Ctrl+E)"
                              : plays         ? "CD put back, playing track 1 (Ctrl+E)"
                                              : "CD put back (Ctrl+E)";
                }
                return 0;
            }
            // Only unmodified F12 is taken; Shift/Ctrl/Alt+F12 go on to the machine as function
            // keys.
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
            // Same Alt and Ctrl test as key_for_keysym, so text from a combination already pushed
            // as a key is dropped. It reads the modifier state at handling time, not at the
            // keystroke.
            if (((mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0) || (mod & KMOD_CTRL) != 0) {
                return 0;  // already handled as Alt/Ctrl+key
            }
            int pushed = 0;
            const std::string_view text = event.text.text;
            // next_code_point advances `at`, so each pass consumes one code point; code points
            // that key_for_typed cannot map are skipped.
            for (std::size_t at = 0; at < text.size();) {
                if (const auto key = key_for_typed(next_code_point(text, at))) {
                    push(machine, *key);
                    ++pushed;
                }
            }
            return pushed;
        }
        case SDL_MOUSEMOTION:
            move_pointer(machine, event.motion.x, event.motion.y);
            return 0;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The buttons come from the events themselves: a press and its release that
            // arrive in one pump still reach the driver as a press.
            move_pointer(machine, event.button.x, event.button.y);
            // Buttons other than left, right and middle give bit 0 and leave the wanted state
            // unchanged.
            const std::uint16_t bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                                      : event.button.button == SDL_BUTTON_RIGHT  ? 2
                                      : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                                 : 0;
            // The new state builds on buttons_.wanted(), not on the mouse's current state, so a
            // release that has not yet reached the driver is not lost.
            const std::uint16_t wanted = event.type == SDL_MOUSEBUTTONDOWN
                                             ? static_cast<std::uint16_t>(buttons_.wanted() | bit)
                                             : static_cast<std::uint16_t>(buttons_.wanted() & ~bit);
            buttons_.set(machine.mouse(), wanted, machine.clock().now());
            return 0;
        }
        default:
            return 0;
    }
}

// Window coordinates are scaled to output pixels first, because those differ from the window size
// on high-density displays. For example, a 1280x720 window with 2560x1440 output has a 1920x1440
// box at x=320. Pointer (640,360) becomes (960,720) in the box, then (320,100) in the 640x200
// grid. Points outside the box give negative or oversized values, which are not clamped here.
void Window::move_pointer(pc::Machine& machine, int x, int y) {
    int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
    SDL_GetWindowSize(window_, &window_width, &window_height);
    output_size(output_width, output_height);
    const PictureBox box = picture_box(output_width, output_height);
    if (window_width <= 0 || window_height <= 0 || box.width <= 0 || box.height <= 0) {
        return;
    }
    const int px = x * output_width / window_width - box.x;
    const int py = y * output_height / window_height - box.y;
    machine.mouse().set_position(px * 640 / box.width, py * 200 / box.height);
}

// Events are pumped at most once per kPumpInterval of host time. Between pumps only the button
// state is advanced, so a release held back for the driver still lands.
int Window::poll(pc::Machine& machine, bool& close_requested) {
    if (window_ == nullptr) {
        return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    int pushed = 0;
    if (now - last_pump_ >= kPumpInterval) {
        last_pump_ = now;
        pushed = pump(machine, close_requested);
    } else {
        buttons_.update(machine.mouse(), machine.clock().now());
    }
    // The window may have been closed by the pump just above, so it is checked again before
    // presenting.
    if (window_ != nullptr && pacing_.due(now)) {
        show_if_changed(machine, now);
    }
    return pushed;
}

int Window::pump(pc::Machine& machine, bool& close_requested) {
    int pushed = 0;
    SDL_Event event;
    // Drains every waiting event in one go and adds up the keys pushed.
    while (window_ != nullptr && SDL_PollEvent(&event) != 0) {
        pushed += handle_event(machine, event, close_requested);
    }
    // Runs after the events, so button changes from this batch are handed to the mouse now.
    buttons_.update(machine.mouse(), machine.clock().now());
    if (close_requested) {
        // The window goes at once; the program ends in the orderly way without it.
        close();
    }
    return pushed;
}

// Reading clears the flag, so each F12 press yields one screenshot.
bool Window::take_screenshot_request() {
    const bool requested = screenshot_requested_;
    screenshot_requested_ = false;
    return requested;
}

std::string Window::take_notice() {
    // The notice is handed out once and left empty.
    return std::exchange(notice_, std::string());
}

// The host-time target is turned into machine time by adding the remaining wait to the machine's
// clock. For example, a pump 10 ms ago gives 22 ms, and a picture due in 5 ms shortens that to 5
// ms. A pending button release can come earlier still.
pc::Nanoseconds Window::deadline(pc::Machine& machine) const {
    if (window_ == nullptr) {
        return pc::kNever;
    }
    const pc::Nanoseconds release = buttons_.release_time(machine.mouse());
    auto next = last_pump_ + kPumpLongest;
    // A presentation turn matters only when something is to be drawn; otherwise only the pump
    // bounds the wait.
    if (dirty_ || picture_changed(machine)) {
        next = std::min(next, pacing_.turn());
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          next - std::chrono::steady_clock::now())
                          .count();
    // A target already past gives a wait of 0, so the deadline is the machine's present time.
    return std::min(release, machine.clock().now() +
                                 static_cast<pc::Nanoseconds>(std::max<std::int64_t>(wait, 0)));
}

}  // namespace host
