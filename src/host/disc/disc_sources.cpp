/*
 * Turns the disc's source into a list of disc files. A source is a directory (its audio files in
 * name order), an m3u playlist, a cue sheet with its track starts, or a single file. A playlist or
 * sheet is read whole only after it is checked to be a regular file of bounded size. Its parser
 * then resolves relative names against the list's own directory. disc_files chooses between --cd
 * and loose file arguments, and several loose arguments each become one file. Errors come back as
 * text headed by the path at fault.
 */
#include "host/disc/disc_sources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/disc/cue_sheet.h"
#include "host/disc/file_kind.h"
#include "host/disc/m3u_playlist.h"
#include "host/program/option_scan.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// Lists and sheets larger than this are not playlists.
constexpr std::uintmax_t kMaxListBytes = 4 * 1024 * 1024;

// Lower-cased, so ".FLAC" matches ".flac". A name with no extension gives an empty string.
std::string lower_extension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool is_audio_extension(const std::string& extension) {
    // Sampled sound, then tracker modules.
    static constexpr std::array<const char*, 21> kAudio = {
        ".flac", ".wav", ".wave", ".ogg",  ".oga", ".opus", ".mp3", ".aiff", ".aif", ".aifc", ".au",
        ".snd",  ".caf", ".w64",  ".rf64", ".mp2", ".mod",  ".s3m", ".xm",   ".it",  ".mptm"};
    return std::any_of(kAudio.begin(), kAudio.end(),
                       [&](const char* known) { return extension == known; });
}

bool read_list(const std::string& path, std::string& text, std::string& error) {
    // A FIFO would be read once and lose its lines on the second read; a device has no end.
    if (const char* kind = not_a_regular_file_kind(path)) {
        error = path + ": " + kind + ", not a regular file; a playlist or cue sheet must be one";
        return false;
    }
    std::error_code ec;
    // The size is checked before reading, so an oversized file is never loaded into memory.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        return false;
    }
    if (size > kMaxListBytes) {
        error = path + ": too large for a playlist or cue sheet";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // A file that cannot be opened leaves `in` failed but not at end-of-file, which gives the
    // error. An empty file reads as empty text.
    if (!in && !in.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    text = buffer.str();
    return true;
}

std::string parent_directory(const std::string& path) {
    const std::string parent = fs::path(path).parent_path().string();
    // A bare name such as "list.m3u" has an empty parent, so "." makes its entries resolve against
    // the current directory.
    return parent.empty() ? std::string(".") : parent;
}

bool directory_files(const std::string& path, std::vector<DiscFile>& disc, std::string& error) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error from the iterator, or from is_regular_file below, stops the loop and is reported
    // after it.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden names, subdirectories and other non-regular entries are skipped, as are files
        // whose extension is not on the audio list.
        if (!name.empty() && name.front() != '.' && it->is_regular_file(ec) &&
            is_audio_extension(lower_extension(name)))
            names.push_back(name);
    }
    if (ec) {
        error = path + ": " + ec.message();
        return false;
    }
    if (names.empty()) {
        error = path + ": no audio files in the directory";
        return false;
    }
    // Sorting compares bytes, so "10.flac" comes before "2.flac" and capitals come before lower
    // case.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        DiscFile file;
        file.path = (fs::path(path) / name).string();
        disc.push_back(std::move(file));
    }
    return true;
}

// A directory, playlist, cue sheet or single audio file.
bool source_files(const std::string& path, std::vector<DiscFile>& disc, std::string& error) {
    std::error_code ec;
    // If the check itself fails, the path is treated as not a directory and goes on to the
    // existence test.
    if (fs::is_directory(path, ec))
        return directory_files(path, disc, error);
    if (!fs::exists(path, ec)) {
        error = path + ": no such file or directory";
        return false;
    }
    const std::string extension = lower_extension(path);
    if (extension == ".m3u" || extension == ".m3u8") {
        std::string text;
        std::vector<std::string> paths;
        if (!read_list(path, text, error))
            return false;
        if (!parse_m3u_playlist(text, parent_directory(path), paths, error)) {
            error = path + ": " + error;
            return false;
        }
        for (std::string& entry : paths) {
            DiscFile file;
            file.path = std::move(entry);
            disc.push_back(std::move(file));
        }
        return true;
    }
    if (extension == ".cue") {
        std::string text;
        std::vector<CueFile> sheet;
        if (!read_list(path, text, error))
            return false;
        if (!parse_cue_sheet(text, parent_directory(path), sheet, error)) {
            error = path + ": " + error;
            return false;
        }
        for (CueFile& entry : sheet) {
            DiscFile file;
            file.path = std::move(entry.path);
            file.raw = entry.raw;
            file.big_endian = entry.big_endian;
            file.track_starts = std::move(entry.track_starts);
            disc.push_back(std::move(file));
        }
        return true;
    }
    // Any other path becomes one file, whatever its extension. Nothing here checks that it holds
    // audio.
    DiscFile file;
    file.path = path;
    disc.push_back(std::move(file));
    return true;
}

}  // namespace

std::size_t first_file_argument(const std::vector<std::string>& args) {
    // The callback ignores every option; only the index the scanner returns is used.
    return scan_morvane_options(args, [](int) {});
}

bool disc_files(const std::string& path, const std::vector<std::string>& files,
                std::vector<DiscFile>& disc, std::string& error) {
    disc.clear();
    if (!path.empty() && !files.empty()) {
        error = "give the disc either with --cd or as audio files, not both";
        return false;
    }
    if (!path.empty())
        return source_files(path, disc, error);
    // A single argument may itself be a directory, playlist or cue sheet.
    if (files.size() == 1)
        return source_files(files.front(), disc, error);
    // With several arguments, each is taken as one file. A playlist or sheet among them is not
    // expanded, but a directory is refused.
    for (const std::string& name : files) {
        std::error_code ec;
        if (fs::is_directory(name, ec)) {
            error = name + ": a directory among audio files (give it alone or with --cd)";
            return false;
        }
        DiscFile file;
        file.path = name;
        disc.push_back(std::move(file));
    }
    return true;
}

}  // namespace host
