// Which SDL renderer the window uses when the user names none. Where the only OpenGL is a
// software rasteriser (no GPU, a remote desktop, a virtual X server), drawing into the
// window's own surface costs a fraction of the CPU of textures drawn by the rasteriser, and
// some 70 MB less memory; elsewhere SDL's own choice (an accelerated renderer) stands.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace host {

// True for the renderer strings (GL_RENDERER) of OpenGL implementations that draw on the
// processor: Mesa's llvmpipe and softpipe and its older swrast.
bool is_software_rasteriser(std::string_view gl_renderer);

// True when the user chose a renderer (SDL_RENDER_DRIVER set and not empty).
bool renderer_named();

// Asks a child process which OpenGL the display offers, so that this process never loads
// a rasteriser it will not use. Start it before SDL's video starts in this process (the
// child must not share its display connection); `answer` waits for the reply.
class OpenGlProbe {
  public:
    OpenGlProbe() = default;
    ~OpenGlProbe();
    OpenGlProbe(const OpenGlProbe&) = delete;
    OpenGlProbe& operator=(const OpenGlProbe&) = delete;

    void start();
    // GL_RENDERER of a context made on the display ("" when none could be made), or no
    // value when the child did not answer within a few seconds or failed (it is ended).
    std::optional<std::string> answer();

  private:
    void end_child();

    pid_t child_ = -1;
    int pipe_ = -1;
};

// Whether to use SDL's software renderer, from the probe's answer: yes for a software
// rasteriser, and when the probe got no answer (an OpenGL that hangs or crashes must not
// take the window with it); otherwise SDL chooses.
bool prefer_software_renderer(const std::optional<std::string>& gl_renderer);

}  // namespace host
