/*
 * Renders a disc track by track by running this program once per track. render_each_track takes
 * each file name from track_file_path, using the --record file's directory and extension, and
 * builds the child's arguments with track_render_args. It then spawns the child and waits for it
 * before starting the next. It stops at the first failing render or after a quit signal.
 */
#include "host/program/track_renders.h"

#include "host/program/front_end.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

extern char** environ;

namespace host {

std::string track_file_path(const std::string& directory, int track, const std::string& title,
                            const std::string& extension) {
    std::string name;
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and '/' become spaces, so a title cannot create subdirectories. Bytes
        // from 0x80 pass through, keeping UTF-8 intact.
        name += byte < 0x20 || byte == 0x7F || c == '/' ? ' ' : c;
    }
    const std::size_t first = name.find_first_not_of(' ');
    // Trims spaces at both ends. A title made only of spaces or control bytes ends up empty and is
    // named "Track NN" instead.
    name = first == std::string::npos ? ""
                                      : name.substr(first, name.find_last_not_of(' ') - first + 1);
    char number[8];
    // At least two digits, e.g. 7 gives "07"; wider numbers print in full within the buffer.
    std::snprintf(number, sizeof number, "%02d", track);
    const std::string file = std::string(number) + " " +
                             (name.empty() ? "Track " + std::string(number) : name) + extension;
    return (std::filesystem::path(directory) / file).string();
}

std::vector<std::string> track_render_args(const std::vector<std::string>& args, int track,
                                           const std::string& record) {
    std::vector<std::string> out;
    bool passing = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // args[0] is always kept, and after "--" nothing is dropped, so the arguments that follow
        // pass unchanged.
        if (i > 0 && !passing) {
            if (arg == "--") {
                passing = true;
            } else if (arg == "--each-track" || arg.rfind("--record=", 0) == 0 ||
                       arg.rfind("--track=", 0) == 0) {
                continue;
            }
        }
        out.push_back(arg);
        if (i == 0) {
            // The new --track and --record go right after the program name. The old ones are
            // skipped later in the loop, so each appears once.
            out.push_back("--track=" + std::to_string(track));
            out.push_back("--record=" + record);
        }
    }
    return out;
}

int render_each_track(const std::string& program, const std::vector<std::string>& args,
                      const std::string& record, const std::vector<SongDetails>& tracks) {
    const std::filesystem::path path(record);
    const std::string directory = path.parent_path().string();
    const std::string extension = path.extension().string();
    const int count = static_cast<int>(tracks.size());
    for (int track = 1; track <= count; ++track) {
        const std::string file = track_file_path(
            directory, track, tracks[static_cast<std::size_t>(track - 1)].name, extension);
        std::fprintf(stderr, "morvane: track %d of %d: %s\n", track, count, file.c_str());
        std::vector<std::string> child = track_render_args(args, track, file);
        std::vector<char*> argv;
        for (std::string& arg : child) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "morvane: --each-track: cannot start %s\n", program.c_str());
            return 1;
        }
        int status = 0;
        // Retried when a signal such as Ctrl+C interrupts the wait, so status holds the child's
        // real outcome.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal gives 128 plus the signal number, as shells report it: SIGINT
        // gives 130.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (quit_signal != 0) {
            std::fprintf(stderr, "morvane: --each-track: stopped after track %d\n", track);
            // Even a successful render stops the series after a quit, and the run returns 130 to
            // show the interruption.
            return code != 0 ? code : 130;
        }
        if (code != 0) {
            std::fprintf(
                stderr, "morvane: --each-track: track %d failed; the later ones are not rendered\n",
                track);
            return code;
        }
    }
    return 0;
}

}  // namespace host
