/*
 * Opens an SDL window and renderer, turns SDL events into keyboard codes and mouse state for the
 * emulated machine, and shows the VGA picture scaled into a centred 4:3 box. The caller calls poll
 * over and over: it drains SDL's event queue at most every kPumpInterval and redraws at most every
 * kPresentInterval, and only when something on screen changed. handle_event is where events become
 * machine input, and present is where a picture is rendered and drawn. create must succeed before
 * either runs. close frees the texture, renderer and window in that order.
 */
#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "data/font_8x14.h"
#include "host/key_names.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/vga.h"

namespace host {
namespace {

// However often poll is called, SDL's queue is read at most once per 4 ms.
constexpr auto kPumpInterval = std::chrono::milliseconds(4);
// Caps redraws at about 60 per second.
constexpr auto kPresentInterval = std::chrono::microseconds(16'600);

// The high byte goes first and the low byte second: 0x0F09 pushes 0x0F, then 0x09.
void push(pc::Machine& machine, std::uint16_t code) {
    machine.keyboard().push(static_cast<std::uint8_t>(code >> 8),
                            static_cast<std::uint8_t>(code & 0xFF));
}

// Decodes one code point from UTF-8 text; advances `at`.
char32_t next_code_point(const char* text, std::size_t& at) {
    // Reads bytes as unsigned so that the comparisons with 0x80 and above work even where char is
    // signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Counts the continuation bytes from the lead byte. A stray continuation byte as lead gets 0
    // and comes back as its own value. For 0xC3 0xA9: extra is 1 and c starts as 0xC3 & 0x1F =
    // 0x03, then becomes 0x03 << 6 | 0x29 = 0xE9.
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    ++at;
    // Stops at the first byte that is not a continuation byte, the terminating NUL included, so a
    // cut-short sequence never reads past the string.
    for (; extra > 0 && (byte(at) & 0xC0) == 0x80; --extra, ++at) {
        c = c << 6 | (byte(at) & 0x3F);
    }
    return c;
}

// Gives codes only for keys that do not come in as text (function, editing, arrow keys and
// Alt/Ctrl combinations); nullopt leaves the key to SDL_TEXTINPUT.
std::optional<std::uint16_t> key_for_keysym(const SDL_Keysym& keysym) {
    const Uint16 mod = keysym.mod;
    // Alt counts only while AltGr (KMOD_MODE) is not held, so AltGr characters still arrive as
    // text.
    const bool alt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const SDL_Keycode sym = keysym.sym;
    // The modifier is chosen by priority Alt, then Ctrl, then Shift: Ctrl+Shift+F3 gives
    // function_key(3, 2).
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
            // Shift+Tab has a zero low byte, with no tab character.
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
    // Plain letters come as text; when both Alt and Ctrl are held, Alt wins.
    if (sym >= SDLK_a && sym <= SDLK_z && (alt || ctrl)) {
        const char letter = static_cast<char>('a' + (sym - SDLK_a));
        return alt ? alt_letter_key(letter) : ctrl_letter_key(letter);
    }
    if (sym >= SDLK_0 && sym <= SDLK_9 && alt) {
        const char digit = static_cast<char>('0' + (sym - SDLK_0));
        // Looks the digit up by name, for example "alt+3".
        return key_for_name(std::string("alt+") + digit);
    }
    return std::nullopt;  // typed characters arrive as text input
}

}  // namespace

// Uses the largest whole multiple of 640x480 that fits. For 1920x1080, min(3, 2) = 2 gives
// 1280x960 at x 320, y 60. Below 640x480 it shrinks to 4:3 instead: 600x400 gives 533x399 at x 33,
// y 0.
PictureBox picture_box(int width, int height) {
    PictureBox box;
    const int multiple = std::min(width / 640, height / 480);
    if (multiple >= 1) {
        box.width = 640 * multiple;
        box.height = 480 * multiple;
    } else {
        box.width = std::min(width, height * 4 / 3);
        box.height = box.width * 3 / 4;
    }
    box.x = (width - box.width) / 2;
    box.y = (height - box.height) / 2;
    return box;
}

std::unique_ptr<Window> Window::create(int scale, bool fullscreen, std::string& error) {
    // Without a non-empty DISPLAY or WAYLAND_DISPLAY, fails with a plain message before SDL is
    // touched.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        error = "no display found";
        return nullptr;
    }
    // With vsync off, presenting does not block; poll's intervals alone pace the redraws. Nearest
    // scaling keeps the stretched pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display found (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Picks the largest multiple that fits 90% of the desktop width and 85% of its height. A
    // 1920x1080 desktop gives min(1728/640, 918/480) = min(2, 1) = 1. The result stays 1 when the
    // desktop mode cannot be read.
    if (scale <= 0) {
        SDL_DisplayMode desktop;
        scale = 1;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            scale = std::max(1, std::min(desktop.w * 9 / 10 / 640, desktop.h * 85 / 100 / 480));
        }
    }
    std::unique_ptr<Window> window(new Window());
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window->window_ = SDL_CreateWindow("Morvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       640 * scale, 480 * scale, flags);
    // The renderer is only tried when the window exists, so the null check below covers both
    // failures. The early return destroys the unique_ptr, whose destructor runs close.
    if (window->window_ != nullptr) {
        window->renderer_ = SDL_CreateRenderer(window->window_, -1, 0);
    }
    if (window->renderer_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window->window_, 320, 240);
    // Turns on the SDL_TEXTINPUT events that handle_event decodes into characters.
    SDL_StartTextInput();
    return window;
}

Window::~Window() {
    close();
}

// Each pointer is nulled after it is freed, so a second call, such as the destructor after an
// explicit close, does nothing.
void Window::close() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Returns how many keys were pushed to the machine's keyboard; poll adds these up.
int Window::handle_event(pc::Machine& machine, const SDL_Event& event, bool& close_requested) {
    switch (event.type) {
        case SDL_QUIT:
            close_requested = true;
            return 0;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                close_requested = true;
            }
            // Any window event (resize, expose) forces the next redraw even if the VGA did not
            // change.
            dirty_ = true;
            return 0;
        case SDL_KEYDOWN: {
            const SDL_Keysym& keysym = event.key.keysym;
            // Alt+Enter toggles desktop fullscreen and never reaches the machine.
            if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) &&
                (keysym.mod & KMOD_ALT) != 0) {
                const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                dirty_ = true;
                return 0;
            }
            // Only unmodified F12 is taken for screenshots; modified F12 falls through to
            // key_for_keysym.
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
            const char* text = event.text.text;
            // Each code point is tried as a known key first, then searched in the upper half of
            // the CP437 table, where a match is pushed with a zero high byte. A character that
            // matches neither is dropped.
            for (std::size_t at = 0; text[at] != '\0';) {
                const char32_t c = next_code_point(text, at);
                if (const auto key = key_for_character(c)) {
                    push(machine, *key);
                    ++pushed;
                    continue;
                }
                for (int code = 0x80; code < 0x100; ++code) {
                    if (cp437_unicode[code] == c) {
                        push(machine, static_cast<std::uint16_t>(code));
                        ++pushed;
                        break;
                    }
                }
            }
            return pushed;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The window size is in points and the renderer output in pixels, and these differ on
            // high-DPI screens. For example, a 800x600 window with 1600x1200 output and the mouse
            // at (400, 300) gives (800, 600). The box is 1280x960 at (160, 120), so px is 640 and
            // py is 480, and the mouse is set to (320, 100) in the 640x200 space.
            int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
            SDL_GetWindowSize(window_, &window_width, &window_height);
            SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
            if (window_width <= 0 || window_height <= 0) {
                return 0;
            }
            int x = 0, y = 0;
            // The state is read now rather than from the event fields, so motion and button events
            // are handled the same way.
            const Uint32 buttons = SDL_GetMouseState(&x, &y);
            const PictureBox box = picture_box(output_width, output_height);
            const int px = x * output_width / window_width - box.x;
            const int py = y * output_height / window_height - box.y;
            if (box.width > 0 && box.height > 0) {
                machine.mouse().set_position(px * 640 / box.width, py * 200 / box.height);
            }
            // Bit 0 is left, bit 1 right and bit 2 middle.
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
    if (now - last_present_ >= kPresentInterval) {
        const pc::Nanoseconds time = machine.clock().now();
        const BlinkPhase phase = blink_phase(time);
        const std::uint64_t changes = machine.vga().change_count();
        const bool blinking = machine.vga().mode() == pc::Vga::Mode::text;
        // Redraws only when the window was marked dirty, the VGA change count moved, or, in text
        // mode, the blink phase changed. last_present_ moves only on a redraw, so an unchanged
        // screen is checked again on the next call.
        if (dirty_ || changes != presented_changes_ || (blinking && !(phase == presented_phase_))) {
            last_present_ = now;
            presented_changes_ = changes;
            presented_phase_ = phase;
            dirty_ = false;
            present(machine);
        }
    }
    return pushed;
}

// A one-shot flag: reading it clears it.
bool Window::take_screenshot_request() {
    const bool requested = screenshot_requested_;
    screenshot_requested_ = false;
    return requested;
}

// Before a renderer exists, a 640x480 output is assumed, which gives a 640x480 box at (0, 0).
PictureBox Window::shown_box() const {
    int width = 640, height = 480;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    }
    return picture_box(width, height);
}

void Window::set_title(const std::string& title) {
    if (window_ != nullptr && title != title_) {
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }
}

void Window::present(pc::Machine& machine) {
    // The mouse is passed to the scanout only when the machine's config enables it.
    render_scanout(machine.vga(), machine.config().mouse ? &machine.mouse() : nullptr,
                   machine.clock().now(), picture_);
    // The texture is recreated whenever the picture size changes, as on a mode switch. If creation
    // fails, texture_ stays null, so the next present tries again.
    if (texture_ == nullptr || texture_width_ != picture_.width ||
        texture_height_ != picture_.height) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     picture_.width, picture_.height);
        texture_width_ = picture_.width;
        texture_height_ = picture_.height;
        if (texture_ == nullptr) {
            return;
        }
    }
    // The pitch is width * 3, since the RGB24 rows of picture_.rgb are packed with no padding.
    SDL_UpdateTexture(texture_, nullptr, picture_.rgb.data(), picture_.width * 3);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const PictureBox box = picture_box(width, height);
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    // Clearing to black makes the bars outside the 4:3 box black.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

}  // namespace host
