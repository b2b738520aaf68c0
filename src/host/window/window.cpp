#include "host/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "data/font_8x14.h"
#include "host/program/key_names.h"
#include "pc/cd/cd_drive.h"
#include "pc/machine/clock.h"
#include "pc/input/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/input/mouse.h"
#include "pc/video/vga.h"

namespace host {
namespace {

// Window events are pumped when the machine is awake anyway and the last pump is this old,
// and the machine is woken for them when it is this much older.
constexpr auto kPumpInterval = std::chrono::milliseconds(16);
constexpr auto kPumpLongest = std::chrono::milliseconds(32);

// A 32-bit format with 8-bit red, green and blue, or 0.
std::uint32_t packed_rgb_format(std::uint32_t format) {
    switch (format) {
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_BGR888:
        case SDL_PIXELFORMAT_ARGB8888:
        case SDL_PIXELFORMAT_ABGR8888:
        case SDL_PIXELFORMAT_RGBA8888:
        case SDL_PIXELFORMAT_BGRA8888:
            return format;
        default:
            return 0;
    }
}

// Pixels of the rendered picture that are not black, for the presentation log.
std::size_t lit_pixels(const std::uint32_t* pixels, std::size_t pitch, int width, int height,
                       const PixelLayout& layout) {
    std::size_t lit = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const bool dark = (p >> layout.red_shift & 0xFF) <= 16 &&
                              (p >> layout.green_shift & 0xFF) <= 16 &&
                              (p >> layout.blue_shift & 0xFF) <= 16;
            lit += dark ? 0 : 1;
        }
    }
    return lit;
}

void push(pc::Machine& machine, std::uint16_t code) {
    machine.keyboard().push(static_cast<std::uint8_t>(code >> 8),
                            static_cast<std::uint8_t>(code & 0xFF));
}

// Decodes one code point from UTF-8 text; advances `at`.
char32_t next_code_point(const char* text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    ++at;
    for (; extra > 0 && (byte(at) & 0xC0) == 0x80; --extra, ++at) {
        c = c << 6 | (byte(at) & 0x3F);
    }
    return c;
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
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        error = "no display found";
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The software renderer draws into the window's own surface and shows it with the
    // display server's image calls, instead of through an OpenGL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display found (") + SDL_GetError() + ")";
        return nullptr;
    }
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
    if (window->window_ != nullptr) {
        window->renderer_ = SDL_CreateRenderer(window->window_, -1, 0);
    }
    if (window->renderer_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(window->renderer_, &info) == 0 &&
        std::strcmp(info.name, "software") == 0) {
        // No accelerated renderer: draw into the window's surface ourselves when it holds
        // 32-bit pixels with 8-bit components.
        SDL_DestroyRenderer(window->renderer_);
        window->renderer_ = nullptr;
        const SDL_Surface* surface = SDL_GetWindowSurface(window->window_);
        if (surface == nullptr || surface->format->BytesPerPixel != 4 ||
            packed_rgb_format(surface->format->format) == 0) {
            window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
            if (window->renderer_ == nullptr) {
                error = std::string("cannot open a window (") + SDL_GetError() + ")";
                return nullptr;
            }
        }
    }
    SDL_SetWindowMinimumSize(window->window_, 320, 240);
    SDL_StartTextInput();
    // Textures in the window's own format need no conversion when drawn.
    window->texture_format_ = packed_rgb_format(SDL_GetWindowPixelFormat(window->window_));
    if (window->texture_format_ == 0) {
        window->texture_format_ = SDL_PIXELFORMAT_ARGB8888;
    }
    // A measuring aid: the time and lit pixels of every presented picture.
    if (const char* log = std::getenv("MORVANE_PRESENT_LOG"); log != nullptr && *log != '\0') {
        window->present_log_ = std::fopen(log, "w");
    }
    return window;
}

Window::~Window() {
    close();
}

void Window::close() {
    if (present_log_ != nullptr) {
        std::fclose(present_log_);
        present_log_ = nullptr;
    }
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

int Window::handle_event(pc::Machine& machine, const SDL_Event& event, bool& close_requested) {
    switch (event.type) {
        case SDL_QUIT:
            close_requested = true;
            return 0;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                close_requested = true;
            }
            dirty_ = true;
            return 0;
        case SDL_KEYDOWN: {
            const SDL_Keysym& keysym = event.key.keysym;
            if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) &&
                (keysym.mod & KMOD_ALT) != 0) {
                const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                dirty_ = true;
                return 0;
            }
            if (keysym.sym == SDLK_e && (keysym.mod & KMOD_CTRL) != 0 &&
                (keysym.mod & KMOD_ALT) == 0 && machine.cd_drive() != nullptr) {
                // The drive's eject button: out goes the disc, or back in it comes.
                pc::CdDrive& drive = *machine.cd_drive();
                if (drive.has_disc())
                    drive.eject();
                else
                    drive.load();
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
            const char* text = event.text.text;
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

bool Window::picture_changed(pc::Machine& machine) const {
    const bool blinking = machine.vga().mode() == pc::Vga::Mode::text;
    return machine.vga().change_count() != presented_changes_ ||
           (blinking && !(blink_phase(machine.clock().now()) == presented_phase_));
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

void Window::show_if_changed(pc::Machine& machine, std::chrono::steady_clock::time_point now) {
    const bool changed = picture_changed(machine);
    if (changed || dirty_) {
        pacing_.shown(now);
        present(machine, changed);
    }
}

void Window::show_ahead(pc::Machine& machine, pc::Nanoseconds unchanged_until) {
    // A text screen changes with time alone (the blinking), so it waits for its turn.
    if (window_ == nullptr || machine.vga().mode() == pc::Vga::Mode::text) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto until = now + std::chrono::nanoseconds(
                                 std::min(unchanged_until - machine.clock().now(), pc::kSecond));
    if (pacing_.may_show_ahead(now, until)) {
        show_if_changed(machine, now);
    }
}

bool Window::take_screenshot_request() {
    const bool requested = screenshot_requested_;
    screenshot_requested_ = false;
    return requested;
}

PictureBox Window::shown_box() const {
    int width = 640, height = 480;
    output_size(width, height);
    return picture_box(width, height);
}

void Window::output_size(int& width, int& height) const {
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    } else if (window_ != nullptr) {
        SDL_GetWindowSizeInPixels(window_, &width, &height);
    }
}

void Window::set_title(const std::string& title) {
    if (window_ != nullptr && title != title_) {
        title_ = title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }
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

bool Window::prepare_texture(int width, int height) {
    if (texture_ != nullptr && texture_width_ == width && texture_height_ == height) {
        return true;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    texture_ =
        SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr && texture_format_ != SDL_PIXELFORMAT_ARGB8888) {
        texture_format_ = SDL_PIXELFORMAT_ARGB8888;
        texture_ = SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
    }
    texture_width_ = texture_ != nullptr ? width : 0;
    texture_height_ = texture_ != nullptr ? height : 0;
    if (texture_ == nullptr) {
        return false;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    if (SDL_PixelFormat* format = SDL_AllocFormat(texture_format_)) {
        layout_.red_shift = format->Rshift;
        layout_.green_shift = format->Gshift;
        layout_.blue_shift = format->Bshift;
        layout_.opaque = format->Amask;
        SDL_FreeFormat(format);
    }
    return true;
}

void Window::present(pc::Machine& machine, bool picture_changed) {
    if (renderer_ != nullptr) {
        present_texture(machine, picture_changed);
    } else {
        present_surface(machine);
    }
}

void Window::present_texture(pc::Machine& machine, bool picture_changed) {
    pc::Vga& vga = machine.vga();
    const pc::Nanoseconds time = machine.clock().now();
    int width = 0, height = 0;
    scanout_size(vga, width, height);
    if (picture_changed || texture_width_ != width || texture_height_ != height) {
        // Drawn straight into the texture: one pass from video memory to the renderer.
        if (!prepare_texture(width, height)) {
            return;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
            return;
        }
        auto* target = static_cast<std::uint32_t*>(pixels);
        const auto pitch_pixels = static_cast<std::size_t>(pitch) / sizeof(std::uint32_t);
        render_scanout(vga, machine.config().mouse ? &machine.mouse() : nullptr, time, layout_,
                       target, pitch_pixels);
        if (present_log_ != nullptr) {
            picture_lit_ = lit_pixels(target, pitch_pixels, width, height, layout_);
        }
        SDL_UnlockTexture(texture_);
        presented_changes_ = vga.change_count();
        presented_phase_ = blink_phase(time);
    }
    dirty_ = false;
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const PictureBox box = picture_box(output_width, output_height);
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    // Black borders around the picture: only the parts the picture does not cover.
    const SDL_Rect borders[4] = {
        {0, 0, output_width, box.y},
        {0, box.y + box.height, output_width, output_height - box.y - box.height},
        {0, box.y, box.x, box.height},
        {box.x + box.width, box.y, output_width - box.x - box.width, box.height}};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    for (const SDL_Rect& border : borders) {
        if (border.w > 0 && border.h > 0) {
            SDL_RenderFillRect(renderer_, &border);
        }
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
    log_presentation();
}

void Window::present_surface(pc::Machine& machine) {
    // The surface is made again after a resize; SDL hands out the current one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) {
        return;
    }
    layout_ = {surface->format->Rshift, surface->format->Gshift, surface->format->Bshift,
               surface->format->Amask};
    const PictureBox box = picture_box(surface->w, surface->h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    const bool whole = dirty_;
    dirty_ = false;
    if (whole) {
        // Black borders: only the parts the picture does not cover.
        const SDL_Rect borders[4] = {
            {0, 0, surface->w, box.y},
            {0, box.y + box.height, surface->w, surface->h - box.y - box.height},
            {0, box.y, box.x, box.height},
            {box.x + box.width, box.y, surface->w - box.x - box.width, box.height}};
        for (const SDL_Rect& border : borders) {
            if (border.w > 0 && border.h > 0) {
                SDL_FillRect(surface, &border, SDL_MapRGB(surface->format, 0, 0, 0));
            }
        }
    }
    // Graphics modes are drawn straight at the window's size; text (and sizes that are no
    // whole multiple of the mode's width) at the mode's size, then stretched.
    pc::Vga& vga = machine.vga();
    const pc::Nanoseconds time = machine.clock().now();
    const auto pitch = static_cast<std::size_t>(surface->pitch) / sizeof(std::uint32_t);
    std::uint32_t* const shown = static_cast<std::uint32_t*>(surface->pixels) +
                                 static_cast<std::size_t>(box.y) * pitch +
                                 static_cast<std::size_t>(box.x);
    int width = 0, height = 0;
    scanout_size(vga, width, height);
    if (!render_scanout_stretched(vga, layout_, shown, pitch, box.width, box.height)) {
        picture_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        render_scanout(vga, machine.config().mouse ? &machine.mouse() : nullptr, time, layout_,
                       picture_.data(), static_cast<std::size_t>(width));
        stretch_pixels(picture_.data(), width, height, static_cast<std::size_t>(width), shown,
                       box.width, box.height, pitch);
    }
    if (present_log_ != nullptr && box.width > 0 && box.height > 0) {
        // Counted at the mode's own size, as the texture path counts them.
        picture_lit_ = lit_pixels(shown, pitch, box.width, box.height, layout_) *
                       static_cast<std::size_t>(width * height) /
                       static_cast<std::size_t>(box.width * box.height);
    }
    presented_changes_ = vga.change_count();
    presented_phase_ = blink_phase(time);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect picture{box.x, box.y, box.width, box.height};
        SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
    }
    log_presentation();
}

void Window::log_presentation() {
    if (present_log_ != nullptr) {
        const auto shown = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        std::fprintf(present_log_, "%lld %zu\n", static_cast<long long>(shown.count()),
                     picture_lit_);
    }
}

}  // namespace host
