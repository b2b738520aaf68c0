// Runs the real morvane binary for end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exit_code = -1;
    std::string output;  // standard output
};

// Runs `morvane ARGUMENTS` in `directory` (created if missing) with no display, so it runs
// headless; standard error is discarded.
RunResult run_morvane(const std::string& directory, const std::string& arguments);
// Runs `morvane ARGUMENTS` like run_morvane after the shell command `setup` (such as
// "ulimit -f 400"), with its standard error in `output` and its standard output discarded;
// as a guard against a run that never ends, it is stopped after 120 s.
RunResult run_morvane_errors(const std::string& directory, const std::string& arguments,
                             const std::string& setup = "true");
// Runs a shell command line; its exit code and standard output.
RunResult run_shell(const std::string& command);
std::string read_file(const std::string& path);
// The text-screen dumps a run with --screens=screens wrote into `directory`, in order.
std::vector<std::string> screen_dumps(const std::string& directory);
