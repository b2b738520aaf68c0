// The SDL2 window: shows the scan-out as the largest 4:3 picture the window holds (nearest
// neighbour, so pixels stay sharp), turns keys into BIOS key codes and the pointer into
// mouse-driver state.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/display/scanout.h"
#include "host/picture/picture_path.h"
#include "host/window/mouse_buttons.h"
#include "host/window/present_pacing.h"
#include "pc/machine/types.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace pc {
class Machine;
}

namespace host {

struct PictureBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The 4:3 area of an output of `width` x `height` pixels that shows the picture: the
// largest that fits, centred (1920x1080 shows 1440x1080).
PictureBox picture_box(int width, int height);

struct WindowSize {
    int width = 0, height = 0;
};

// The window a run opens with on a screen of that size when --scale does not say: the
// largest multiple of 320x240 that fits comfortably, about 3/4 of the screen's height and
// 9/10 of its width (640x480 when the screen's size is unknown, 0x0).
WindowSize default_window_size(int screen_width, int screen_height);

class Window {
  public:
    // Null (with a message) when there is no display or SDL cannot open a window.
    static std::unique_ptr<Window> create(int scale, bool fullscreen, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The path the window takes its pictures from (it must outlive the window). Without
    // stages on it the window draws the scan-out straight into its own pixels.
    void show_from(PicturePath& path) { path_ = &path; }
    // Pumps events (keys go into the machine's keyboard, the pointer into its mouse) and
    // presents the scan-out at most once per host refresh when it changed. Returns the
    // number of keys pushed; sets `close_requested` when the user closed the window, which
    // is then gone.
    int poll(pc::Machine& machine, bool& close_requested);
    // The event part of poll, at once: handles every event waiting now.
    int pump(pc::Machine& machine, bool& close_requested);
    // The machine time of the next event pump or due presentation.
    pc::Nanoseconds deadline(pc::Machine& machine) const;
    // The program waits and the screen stays as it is until `unchanged_until` (machine
    // time): a changed picture whose turn comes by then is shown now instead of at a wake
    // of its own.
    void show_ahead(pc::Machine& machine, pc::Nanoseconds unchanged_until);
    // Closes the window at once (the user's close request does too); the run may go on.
    void close();
    bool is_open() const { return window_ != nullptr; }
    // SDL's id of the window (0 once closed), which its events carry.
    std::uint32_t id() const;
    // True once after each press of the screenshot key (F12, which Morvane does not use).
    bool take_screenshot_request();
    // What the last of the window's own keys did ("CD ejected (Ctrl+E)"), once; else empty.
    std::string take_notice();
    // Where the picture is shown in the window, in output pixels.
    PictureBox shown_box() const;
    void set_title(const std::string& title);

  private:
    Window() = default;
    int handle_event(pc::Machine& machine, const SDL_Event& event, bool& close_requested);
    // The pointer at window position (x, y), in the driver's 640x200 grid.
    void move_pointer(pc::Machine& machine, int x, int y);
    bool picture_changed(pc::Machine& machine) const;
    void show_if_changed(pc::Machine& machine, std::chrono::steady_clock::time_point now);
    bool prepare_texture(int width, int height);
    void output_size(int& width, int& height) const;
    void present(pc::Machine& machine, bool picture_changed);
    void present_texture(pc::Machine& machine, bool picture_changed);
    // The path's picture into the texture (made at its size); false when it cannot be.
    bool draw_path_texture(pc::Machine& machine);
    // Draws the scan-out straight into the texture; false when it cannot be.
    bool draw_scanout_texture(pc::Machine& machine);
    // True when the path has stages, so the picture comes from it.
    bool from_path() const { return path_ != nullptr && path_->has_stages(); }
    // Draws the whole picture again: it is called only when it changed or was exposed.
    void present_surface(pc::Machine& machine);
    void log_presentation();

    PicturePath* path_ = nullptr;
    std::uint64_t shown_count_ = 0;  // the path's presented_count() when last shown
    SDL_Window* window_ = nullptr;
    // With an accelerated renderer the picture goes through a texture. Without one, it is
    // stretched by hand straight into the window's surface (SDL's software renderer would
    // draw a texture into the same surface with a slower general stretch).
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<std::uint32_t> picture_;  // text at its own size, before the stretch
    std::uint32_t texture_format_ = 0;
    PixelLayout layout_;
    int texture_width_ = 0, texture_height_ = 0;
    std::chrono::steady_clock::time_point last_pump_{};
    PresentPacing pacing_{std::chrono::microseconds(16'600)};  // a 60 Hz display's refresh
    std::uint64_t presented_changes_ = ~std::uint64_t{0};
    BlinkPhase presented_phase_;
    bool dirty_ = true;  // the window needs drawing again (exposed, resized)
    std::FILE* present_log_ = nullptr;
    std::size_t picture_lit_ = 0;
    bool screenshot_requested_ = false;
    bool maximised_before_full_screen_ = false;
    MouseButtons buttons_;
    std::string notice_;
    std::string title_ = "Morvane";
};

}  // namespace host
