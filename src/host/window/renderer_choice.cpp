#include "host/window/renderer_choice.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace host {
namespace {

// Creating a context on a software rasteriser takes a few hundred ms on a busy machine.
constexpr std::chrono::milliseconds kProbeLongest{5000};
constexpr unsigned kGlRenderer = 0x1F01;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The child: makes an OpenGL context on a hidden window and writes its renderer string and
// a newline (only the newline when no context could be made).
[[noreturn]] void probe_in_child(int fd) {
    // The driver's complaints (a missing hardware driver, say) are the probe's, not the user's.
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    std::string line = "\n";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        SDL_Window* window =
            SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        using GetString = const unsigned char* (*)(unsigned);
        const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (context != nullptr && get_string != nullptr) {
            if (const unsigned char* name = get_string(kGlRenderer); name != nullptr)
                line = reinterpret_cast<const char*>(name) + line;
        }
    }
    write_all(fd, line);
    _exit(0);  // nothing of the parent's (buffers, exit handlers) runs here
}

}  // namespace

bool is_software_rasteriser(std::string_view gl_renderer) {
    const std::string name = lower(gl_renderer);
    for (const char* software : {"llvmpipe", "softpipe", "software rasterizer", "swrast"}) {
        if (name.find(software) != std::string::npos)
            return true;
    }
    return false;
}

bool renderer_named() {
    const char* named = std::getenv("SDL_RENDER_DRIVER");
    return named != nullptr && *named != '\0';
}

bool prefer_software_renderer(const std::optional<std::string>& gl_renderer) {
    return !gl_renderer || is_software_rasteriser(*gl_renderer);
}

OpenGlProbe::~OpenGlProbe() {
    end_child();
}

void OpenGlProbe::start() {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        probe_in_child(fds[1]);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    child_ = pid;
    pipe_ = fds[0];
}

std::optional<std::string> OpenGlProbe::answer() {
    std::optional<std::string> result;
    if (pipe_ < 0)
        return result;
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kProbeLongest;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{pipe_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        std::array<char, 256> buffer;
        const ssize_t n = read(pipe_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
        if (const std::size_t newline = text.find('\n'); newline != std::string::npos) {
            result = text.substr(0, newline);
            break;
        }
    }
    end_child();
    return result;
}

void OpenGlProbe::end_child() {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (child_ > 0) {
        // It has answered and is exiting, or it is stuck: end it either way.
        kill(child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
}

}  // namespace host
