/*
 * Launches the built morvane binary through a shell, collecting what it prints and how it exits.
 * Its helpers also read back the files such a run leaves behind, including its numbered screen
 * dumps.
 */
#include "support/run_morvane.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

RunResult run_morvane(const std::string& directory, const std::string& arguments) {
    std::filesystem::create_directories(directory);
    // Clearing both display variables and choosing SDL's dummy audio driver keeps the run
    // headless; timeout ends it after 300 seconds.
    const std::string command = "cd '" + directory + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "SDL_AUDIODRIVER=dummy timeout 300 '" MORVANE_BINARY "' " +
                                arguments + " 2>/dev/null";
    return run_shell(command);
}

RunResult run_morvane_errors(const std::string& directory, const std::string& arguments,
                             const std::string& setup) {
    std::filesystem::create_directories(directory);
    // The redirections apply left to right: standard error goes to the pipe, then standard output
    // to /dev/null. A failing setup skips the run.
    return run_shell("cd '" + directory + "' && " + setup +
                     " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 120 '" +
                     MORVANE_BINARY "' " + arguments + " 2>&1 >/dev/null");
}

RunResult run_shell(const std::string& command) {
    RunResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // A pipe that cannot be opened leaves exit_code at -1 and the output empty.
        return result;
    }
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    // A process ended by a signal reports -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> screen_dumps(const std::string& directory) {
    std::vector<std::string> dumps;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/screens/screen-%03d.txt", i);
        const std::string path = directory + name;
        // Dumps are read from screen-000 upward, stopping at the first missing number.
        if (!std::filesystem::exists(path))
            return dumps;
        dumps.push_back(read_file(path));
    }
}
