// The real morvane binary in a window on a virtual X server: it must draw something and
// end in the orderly way (exit code 0) when asked to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_directory.h"

namespace {

using namespace std::chrono_literals;

// For sanitizer builds: libdbus, which SDL loads, keeps allocations until the process
// ends; leak checking of Morvane's own code is left to the unit tests.
const std::string kLeakSuppressions = "LSAN_OPTIONS=detect_leaks=0";

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts `argv` in `directory` with extra environment entries ("NAME=" unsets NAME),
// standard output into `output` and standard error into `errors` (empty: discarded);
// returns the process id.
pid_t spawn(const std::vector<std::string>& argv, const std::string& directory,
            const std::vector<std::string>& environment, const std::string& output,
            const std::string& errors = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!directory.empty() && chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        for (const std::string& entry : environment) {
            // "NAME=" unsets NAME: SDL takes an empty value as set.
            if (entry.back() == '=') {
                unsetenv(entry.substr(0, entry.size() - 1).c_str());
            } else {
                putenv(const_cast<char*>(entry.c_str()));
            }
        }
        if (!output.empty() && std::freopen(output.c_str(), "w", stdout) == nullptr) {
            _exit(127);
        }
        if (std::freopen(errors.empty() ? "/dev/null" : errors.c_str(), "w", stderr) == nullptr) {
            _exit(127);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

// Waits up to `limit` for `pid` to end; its exit status, or -1 when it is still running.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

class XServer {
  public:
    XServer() : display_(90 + getpid() % 400) {
        pid_ = spawn({"Xvfb", ":" + std::to_string(display_), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp"},
                     "", {}, "/dev/null");
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display_);
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        ready_ = std::filesystem::exists(socket);
    }
    ~XServer() {
        kill(pid_, SIGTERM);
        if (wait_for(pid_, 3000ms) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    std::string name() const { return ":" + std::to_string(display_); }

  private:
    int display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether process `pid` has an OpenGL library or driver loaded.
bool loads_opengl(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/libGL") != std::string::npos || line.find("_dri.so") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// With an accelerated renderer the picture goes through a texture; with the software one
// Morvane draws into the window's surface itself. Named by SDL_RENDER_DRIVER, or (empty)
// Morvane's own choice, which where OpenGL draws on the processor (Xvfb's, and Mesa's
// with LIBGL_ALWAYS_SOFTWARE) is the software renderer: the process never loads OpenGL.
class WindowEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowEndToEnd, DrawsInAWindowAndEndsInOrder) {
    if (!on_path("Xvfb") || !on_path("import") || !on_path("identify")) {
        GTEST_SKIP() << "needs Xvfb and ImageMagick";
    }
    XServer x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    TempDirectory dir;
    const std::string display = "DISPLAY=" + x.name();
    const pid_t morvane =
        spawn({MORVANE_BINARY, "-D"}, dir.str(),
              {display, "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1",
               kLeakSuppressions, std::string("SDL_RENDER_DRIVER=") + GetParam(),
               "XDG_PICTURES_DIR=" + dir.str()},
              (dir.path() / "stdout.txt").string());

    // The start-up panel shows first; within a few seconds the animation runs.
    std::this_thread::sleep_for(3s);
    int colours = 0;
    const std::string shot = (dir.path() / "shot.png").string();
    for (int attempt = 0; attempt < 10 && colours <= 8; ++attempt) {
        if (std::system(("import -display " + x.name() + " -window root " + shot).c_str()) == 0) {
            colours = std::atoi(run_output("identify -format %k " + shot).c_str());
        }
        if (colours <= 8) {
            std::this_thread::sleep_for(1s);
        }
    }
    EXPECT_GT(colours, 8) << "the window shows no picture";
    EXPECT_EQ(loads_opengl(morvane), std::string(GetParam()) == "opengl");

    // Once the window's own keys have been shown on it for a few seconds, the title names the
    // wave, flame and display in use; F12 saves a screenshot at the window's scale (1 on
    // this 1024x768 screen) into the pictures folder.
    if (on_path("xdotool")) {
        const std::string xdotool = "DISPLAY=" + x.name() + " xdotool ";
        bool named = false;
        for (int i = 0; i < 100 && !named; ++i) {
            named =
                !run_output(xdotool + "search --name 'Morvane - .+, .+, .+' 2>/dev/null").empty();
            if (!named) {
                std::this_thread::sleep_for(200ms);
            }
        }
        EXPECT_TRUE(named) << "the title does not name the effects";
        std::system((xdotool + "search --name Morvane key F12 >/dev/null 2>&1").c_str());
        std::string screenshot;
        for (int i = 0; i < 50 && screenshot.empty(); ++i) {
            std::this_thread::sleep_for(100ms);
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                if (entry.path().filename().string().rfind("morvane-", 0) == 0) {
                    screenshot = entry.path().string();
                }
            }
        }
        EXPECT_FALSE(screenshot.empty()) << "F12 saved no screenshot";
        if (!screenshot.empty()) {
            // The file appears before it is whole: read it once it is.
            std::string size;
            for (int i = 0; i < 50 && size.empty(); ++i) {
                size = run_output("identify -format %wx%h " + screenshot + " 2>/dev/null");
                if (size.empty()) {
                    std::this_thread::sleep_for(100ms);
                }
            }
            EXPECT_EQ(size, "640x480");
        }
    }

    // Esc keys typed into the window (xdotool), otherwise SIGTERM, which the front end
    // turns into the same Esc sequence.
    int code = -1;
    if (on_path("xdotool")) {
        for (int i = 0; i < 40 && code == -1; ++i) {
            std::system(("DISPLAY=" + x.name() +
                         " xdotool search --name Morvane key Escape "
                         ">/dev/null 2>&1")
                            .c_str());
            code = wait_for(morvane, 300ms);
        }
    } else {
        kill(morvane, SIGTERM);
        code = wait_for(morvane, 15000ms);
    }
    if (code == -1) {
        kill(morvane, SIGKILL);
        waitpid(morvane, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowEndToEnd, ::testing::Values("", "software", "opengl"),
                         [](const auto& info) {
                             return *info.param != '\0' ? std::string(info.param) : "chosen";
                         });

// Without a sound server SDL falls back to plain ALSA, whose library would print a line for
// each device it probes: standard error holds Morvane's own lines only, and when the line
// input cannot be opened its line says why. A server, where one runs, is made unreachable.
TEST(WindowEndToEndSound, WithoutASoundServerOnlyMorvaneSpeaksAndSaysSo) {
    if (!on_path("Xvfb")) {
        GTEST_SKIP() << "needs Xvfb";
    }
    XServer x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    TempDirectory dir;
    const std::string errors = (dir.path() / "stderr.txt").string();
    const pid_t morvane =
        spawn({MORVANE_BINARY, "-L", "--quit-after=3"}, dir.str(),
              {"DISPLAY=" + x.name(),
               "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=", "PULSE_SERVER=unix:/nonexistent/pulse",
               "PIPEWIRE_REMOTE=/nonexistent/pipewire", kLeakSuppressions},
              (dir.path() / "stdout.txt").string(), errors);
    int code = wait_for(morvane, 30000ms);
    if (code == -1) {
        kill(morvane, SIGKILL);
        waitpid(morvane, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
    std::ifstream text(errors);
    int morvane_lines = 0;
    for (std::string line; std::getline(text, line);) {
        EXPECT_EQ(line.rfind("morvane: ", 0), 0u) << "not Morvane's: " << line;
        ++morvane_lines;
        EXPECT_NE(line.find("no sound server"), std::string::npos) << line;
    }
    EXPECT_LE(morvane_lines, 2);  // at most the line input and the speakers
}

// Waits up to `limit` for a window whose title matches `pattern` (xdotool's regular
// expression); whether one came.
bool title_appears(const std::string& xdotool, const std::string& pattern,
                   std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!run_output(xdotool + "search --name '" + pattern + "' 2>/dev/null").empty()) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// An instant click, as a touchpad tap makes it (press and release sent together), works
// the CD screen: one on its Exit button leaves it for the pictures again.
TEST(WindowEndToEndMouse, AnInstantClickIsAPress) {
    if (!on_path("Xvfb") || !on_path("xdotool")) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    XServer x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    TempDirectory dir;
    const pid_t morvane = spawn(
        {MORVANE_BINARY, "--scale=1", "--line=silence", "--mic=silence"}, dir.str(),
        {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy", kLeakSuppressions},
        (dir.path() / "stdout.txt").string(), (dir.path() / "stderr.txt").string());
    const std::string xdotool = "DISPLAY=" + x.name() + " xdotool ";
    const std::string pictures = "^Morvane - [^:]+, .+, .+$";  // effects named: graphics
    EXPECT_TRUE(title_appears(xdotool, pictures, 30000ms))
        << "no pictures: " << run_output(xdotool + "search --name Morvane getwindowname")
        << read_text(dir.path() / "stderr.txt");
    std::system((xdotool + "search --name Morvane key c >/dev/null 2>&1").c_str());
    EXPECT_TRUE(title_appears(xdotool, "^Morvane$", 10000ms)) << "no CD screen";
    // Exit is cell (72, 3): the driver's (580, 28), in the 640x480 window (580, 67). The
    // screen may still be starting when its title shows: a click a second is tried three
    // times (a click lost in the pump is lost every time).
    bool left = false;
    for (int click = 0; click < 3 && !left; ++click) {
        std::system((xdotool + "search --name Morvane mousemove --window %1 580 67 click 1 "
                               ">/dev/null 2>&1")
                        .c_str());
        left = title_appears(xdotool, pictures, 1000ms);
    }
    EXPECT_TRUE(left || title_appears(xdotool, pictures, 10000ms)) << "the click was lost";

    int code = -1;
    for (int i = 0; i < 40 && code == -1; ++i) {
        std::system((xdotool + "search --name Morvane key Escape >/dev/null 2>&1").c_str());
        code = wait_for(morvane, 300ms);
    }
    if (code == -1) {
        kill(morvane, SIGKILL);
        waitpid(morvane, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
}

}  // namespace
