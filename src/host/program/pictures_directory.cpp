/*
 * Finds the folder for screenshots. named_pictures_directory takes the XDG_PICTURES_DIR variable
 * or, failing that, the user-dirs.dirs text. pictures_directory reads that file from the config
 * directory and checks the candidates on disk, falling back to ~/Pictures, then the home
 * directory, then the current directory.
 */
#include "host/program/pictures_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// "$HOME/Pictures" or "/absolute": the folder, or empty for anything else.
std::string expand(const std::string& value, const std::string& home) {
    // Only "$HOME" alone or followed by '/' expands, so "$HOMEX/a" gives empty. A home that is
    // empty or relative also gives empty.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        return home.empty() || home[0] != '/' ? std::string() : home + value.substr(5);
    }
    return !value.empty() && value[0] == '/' ? value : std::string();
}

}  // namespace

std::string named_pictures_directory(const std::string& variable, const std::string& user_dirs,
                                     const std::string& home) {
    if (const std::string named = expand(variable, home); !named.empty()) {
        return named;
    }
    // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures"; # starts a comment.
    std::istringstream lines(user_dirs);
    std::string found;
    // found is overwritten by each matching line, so a later line that expands to nothing clears
    // an earlier good one.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        const std::string key = "XDG_PICTURES_DIR=";
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        // Trailing blanks and the CR of a CRLF line are trimmed first, so that the closing quote
        // is found.
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
            value.pop_back();
        }
        // One pair of surrounding quotes is stripped; an unquoted value is used as it stands.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        found = expand(value, home);  // the last line counts, as for the shell
    }
    return found;
}

std::string pictures_directory() {
    const std::string home = environment("HOME");
    std::string config = environment("XDG_CONFIG_HOME");
    // A missing or relative XDG_CONFIG_HOME falls back to $HOME/.config; with no HOME, no file is
    // read.
    if (config.empty() || config[0] != '/') {
        config = home.empty() ? std::string() : home + "/.config";
    }
    std::string user_dirs;
    if (!config.empty()) {
        // A file that cannot be opened yields no text, so only the variable can name the folder.
        std::ifstream file(config + "/user-dirs.dirs");
        std::stringstream text;
        text << file.rdbuf();
        user_dirs = text.str();
    }
    const std::string named =
        named_pictures_directory(environment("XDG_PICTURES_DIR"), user_dirs, home);
    std::error_code ec;
    for (const std::string& folder :
         {named, home.empty() ? std::string() : home + "/Pictures", home}) {
        if (!folder.empty() && folder[0] == '/' && std::filesystem::is_directory(folder, ec)) {
            return folder;
        }
    }
    // The error-code overload of current_path returns an empty path on failure, so the result can
    // be empty.
    return std::filesystem::current_path(ec).string();
}

}  // namespace host
