// Presentation: the scan-out drawn into the window (an SDL texture, or the window surface
// where no renderer is wanted), and when a changed picture is shown.

#include "host/window/window.h"

#include <SDL.h>

#include <algorithm>

#include "pc/input/mouse.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "pc/video/vga.h"

namespace host {
namespace {

// Pixels of the rendered picture that are not black, for the presentation log.
std::size_t lit_pixels(const std::uint32_t* pixels, std::size_t pitch, int width, int height,
                       const PixelLayout& layout) {
    // pitch is in pixels, not bytes. A pixel counts as dark when each of its three channels is at
    // most 16, so (16,16,16) is dark and (17,0,0) is lit.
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

}  // namespace

// With stages, the picture has changed when the path says so, or when the path has a newer
// presented picture than the last one shown. Without stages, the VGA change counter is compared
// with the last drawn value, and text mode also changes when the blink phase flips.
bool Window::picture_changed(pc::Machine& machine) const {
    if (from_path()) {
        return path_->changed(machine.vga(), machine.clock().now()) ||
               path_->presented_count() != shown_count_;
    }
    const bool blinking = machine.vga().mode() == pc::Vga::Mode::text;
    return machine.vga().change_count() != presented_changes_ ||
           (blinking && !(blink_phase(machine.clock().now()) == presented_phase_));
}

// A merely dirty window presents with changed false, so the texture path shows the existing
// texture again instead of drawing anew.
void Window::show_if_changed(pc::Machine& machine, std::chrono::steady_clock::time_point now) {
    const bool changed = picture_changed(machine);
    if (changed || dirty_) {
        // The turn is recorded before presenting, so pacing counts from when the show started.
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
    // The machine-time stretch without change is capped at one second, then laid onto the host
    // clock to ask pacing whether the picture may go out early.
    const auto until = now + std::chrono::nanoseconds(
                                 std::min(unchanged_until - machine.clock().now(), pc::kSecond));
    if (pacing_.may_show_ahead(now, until)) {
        show_if_changed(machine, now);
    }
}

// The box the picture occupies in output pixels, as presentation computes it.
PictureBox Window::shown_box() const {
    int width = 640, height = 480;
    output_size(width, height);
    return picture_box(width, height);
}

// Reuses the texture while the size stays the same. Otherwise it makes a new one and falls back to
// ARGB8888 when the preferred format cannot be made.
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
    // On failure the recorded size drops to 0, so the next call tries again instead of matching a
    // missing texture.
    texture_width_ = texture_ != nullptr ? width : 0;
    texture_height_ = texture_ != nullptr ? height : 0;
    if (texture_ == nullptr) {
        return false;
    }
    // No blending, so the alpha byte cannot darken the picture.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    // The pixel layout follows the texture's format. If the format cannot be looked up, the
    // previous layout stays.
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

// Only a changed picture, a new scan-out size or a missing texture causes a redraw into the
// texture; an exposed or resized window just copies the old texture again. The size check applies
// only without stages, since the path's texture follows its picture's size.
void Window::present_texture(pc::Machine& machine, bool picture_changed) {
    int width = 0, height = 0;
    scanout_size(machine.vga(), width, height);
    const bool resized = !from_path() && (texture_width_ != width || texture_height_ != height);
    if ((picture_changed || resized || texture_ == nullptr) &&
        !(from_path() ? draw_path_texture(machine) : draw_scanout_texture(machine))) {
        // A failed draw leaves dirty_ set, so the next turn tries again.
        return;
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

bool Window::draw_path_texture(pc::Machine& machine) {
    const Picture& shown = path_->present(
        machine.vga(), machine.config().mouse ? &machine.mouse() : nullptr, machine.clock().now());
    // The count is taken when the path presents, even if the texture then cannot be locked.
    shown_count_ = path_->presented_count();
    void* pixels = nullptr;
    int pitch = 0;
    if (!prepare_texture(shown.width, shown.height) ||
        SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
        return false;
    }
    auto* target = static_cast<std::uint32_t*>(pixels);
    // SDL gives the pitch in bytes; the drawing code wants it in 32-bit pixels.
    const auto pitch_pixels = static_cast<std::size_t>(pitch) / sizeof(std::uint32_t);
    picture_pixels(shown, layout_, target, pitch_pixels);
    if (present_log_ != nullptr) {
        picture_lit_ = lit_pixels(target, pitch_pixels, shown.width, shown.height, layout_);
    }
    SDL_UnlockTexture(texture_);
    return true;
}

bool Window::draw_scanout_texture(pc::Machine& machine) {
    // Drawn straight into the texture: one pass from video memory to the renderer.
    pc::Vga& vga = machine.vga();
    const pc::Nanoseconds time = machine.clock().now();
    int width = 0, height = 0;
    scanout_size(vga, width, height);
    void* pixels = nullptr;
    int pitch = 0;
    if (!prepare_texture(width, height) ||
        SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
        return false;
    }
    auto* target = static_cast<std::uint32_t*>(pixels);
    const auto pitch_pixels = static_cast<std::size_t>(pitch) / sizeof(std::uint32_t);
    render_scanout(vga, machine.config().mouse ? &machine.mouse() : nullptr, time, layout_, target,
                   pitch_pixels);
    if (present_log_ != nullptr) {
        picture_lit_ = lit_pixels(target, pitch_pixels, width, height, layout_);
    }
    SDL_UnlockTexture(texture_);
    // Recorded only after a successful draw, so picture_changed compares against what is really in
    // the texture.
    presented_changes_ = vga.change_count();
    presented_phase_ = blink_phase(time);
    return true;
}

// Needs 32-bit pixels and otherwise draws nothing. The layout is taken from the surface each time,
// because a new surface may differ.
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
    // Borders and a full window update happen only when the window is dirty; otherwise only the
    // picture's rectangle is drawn and updated.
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
    // Pointer to the box's top-left pixel inside the surface, with the row pitch in pixels.
    std::uint32_t* const shown = static_cast<std::uint32_t*>(surface->pixels) +
                                 static_cast<std::size_t>(box.y) * pitch +
                                 static_cast<std::size_t>(box.x);
    int width = 0, height = 0;
    scanout_size(vga, width, height);
    // The path's picture is converted at its own size into picture_, then stretched into the box.
    if (from_path()) {
        const Picture& picture =
            path_->present(vga, machine.config().mouse ? &machine.mouse() : nullptr, time);
        shown_count_ = path_->presented_count();
        width = picture.width;
        height = picture.height;
        picture_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        picture_pixels(picture, layout_, picture_.data(), static_cast<std::size_t>(width));
        stretch_pixels(picture_.data(), width, height, static_cast<std::size_t>(width), shown,
                       box.width, box.height, pitch);
    } else if (!render_scanout_stretched(vga, layout_, shown, pitch, box.width, box.height)) {
        // picture_ is reused between presentations and serves as scratch space at the mode's size.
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
    // A dirty window sends the whole surface so the borders appear; otherwise only the picture's
    // rectangle is updated.
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect picture{box.x, box.y, box.width, box.height};
        SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
    }
    log_presentation();
}

// Writes one line per presentation, with the host steady-clock time in nanoseconds and the
// lit-pixel count of the picture.
void Window::log_presentation() {
    if (present_log_ != nullptr) {
        const auto shown = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        std::fprintf(present_log_, "%lld %zu\n", static_cast<long long>(shown.count()),
                     picture_lit_);
    }
}

}  // namespace host
