// Opening and closing the window, its size and title.

#include "host/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/window/renderer_choice.h"

namespace host {
namespace {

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

}  // namespace

PictureBox picture_box(int width, int height) {
    PictureBox box;
    if (width <= 0 || height <= 0) {
        return box;
    }
    // Height-bound when the output is wider than 4:3, else width-bound.
    if (std::int64_t{width} * 3 >= std::int64_t{height} * 4) {
        box.height = height;
        box.width = height * 4 / 3;
    } else {
        box.width = width;
        box.height = width * 3 / 4;
    }
    box.x = (width - box.width) / 2;
    box.y = (height - box.height) / 2;
    return box;
}

WindowSize default_window_size(int screen_width, int screen_height) {
    if (screen_width <= 0 || screen_height <= 0) {
        return {640, 480};
    }
    const int multiple =
        std::max(1, std::min(screen_width * 9 / 10 / 320, screen_height * 3 / 4 / 240));
    return {320 * multiple, 240 * multiple};
}

std::unique_ptr<Window> Window::create(int scale, bool fullscreen, std::string& error) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // SDL's own display-less drivers, named on purpose, need no display server.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool displayless = driver != nullptr && (std::strcmp(driver, "dummy") == 0 ||
                                                   std::strcmp(driver, "offscreen") == 0);
    if (!displayless && (x11 == nullptr || *x11 == '\0') &&
        (wayland == nullptr || *wayland == '\0')) {
        error = "no display found";
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The software renderer draws into the window's own surface and shows it with the
    // display server's image calls, instead of through an OpenGL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Unless the user named a renderer, a child process tells which OpenGL the display has,
    // while this one opens the window.
    OpenGlProbe probe;
    if (!renderer_named()) {
        probe.start();
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display found (") + SDL_GetError() + ")";
        return nullptr;
    }
    WindowSize size{640 * scale, 480 * scale};
    if (scale <= 0) {
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            desktop.w = desktop.h = 0;
        }
        size = default_window_size(desktop.w, desktop.h);
    }
    std::unique_ptr<Window> window(new Window());
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window->window_ = SDL_CreateWindow("Morvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       size.width, size.height, flags);
    if (window->window_ != nullptr) {
        const bool software = !renderer_named() && prefer_software_renderer(probe.answer());
        window->renderer_ =
            SDL_CreateRenderer(window->window_, -1, software ? SDL_RENDERER_SOFTWARE : 0);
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

std::uint32_t Window::id() const {
    return window_ != nullptr ? SDL_GetWindowID(window_) : 0;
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

}  // namespace host
