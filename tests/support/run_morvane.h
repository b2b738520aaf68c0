// Runs the real morvane binary for end-to-end tests.
#pragma once

#include <string>

struct RunResult {
    int exit_code = -1;
    std::string output;  // standard output
};

// Runs `morvane ARGUMENTS` in `directory` (created if missing) with no display, so it runs
// headless; standard error is discarded.
RunResult run_morvane(const std::string& directory, const std::string& arguments);
std::string read_file(const std::string& path);
