#include "pc/dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace pc {

namespace {

// Conventional memory as a fresh 640 KiB machine leaves it: DOS and the program occupy
// everything below the first free block; every block is preceded by its control paragraph.
constexpr std::uint32_t kFirstControlBlock = 0x13FF;
constexpr std::uint32_t kMemoryEnd = 0xA000;

std::string lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool is_regular_file(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> directory_entries(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

std::string join(const std::string& directory, const std::string& name) {
    if (directory.empty())
        return "/" + name;  // the root
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

// Glob match, case-insensitive: '*' any run of characters, '?' exactly one.
bool glob_match(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                             std::tolower(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// DOS wildcard match: with a dot in the pattern, name and extension are matched apart
// (the extension being what follows the last dot of the host name), so "*.*" takes
// every file and "*.pcx" every name ending in ".pcx".
bool dos_match(std::string_view pattern, std::string_view name) {
    const std::size_t pattern_dot = pattern.rfind('.');
    if (pattern_dot == std::string_view::npos)
        return glob_match(pattern, name);
    const std::size_t name_dot = name.rfind('.');
    const std::string_view base =
        name_dot == std::string_view::npos ? name : name.substr(0, name_dot);
    const std::string_view extension =
        name_dot == std::string_view::npos ? std::string_view{} : name.substr(name_dot + 1);
    return glob_match(pattern.substr(0, pattern_dot), base) &&
           glob_match(pattern.substr(pattern_dot + 1), extension);
}

// Characters a DOS file name may hold besides letters and digits.
constexpr std::string_view kNameSymbols = "!#$%&'()-@^_`{}~";

bool is_dos_name_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && (std::isalnum(u) || kNameSymbols.find(c) != std::string_view::npos);
}

// True when `name` is a DOS name as it stands: 1-8 characters, an optional dot and 0-3
// more, all of them allowed in DOS names (either case: DOS ignores it).
bool fits_dos_name(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3)
        return false;
    if (dot != std::string_view::npos && extension.empty())
        return false;
    return std::all_of(base.begin(), base.end(), is_dos_name_char) &&
           std::all_of(extension.begin(), extension.end(), is_dos_name_char);
}

// Upper-cased DOS characters of `text`: blanks and dots dropped, anything else not allowed
// in a DOS name becomes '_' (a UTF-8 sequence once per character).
std::string dos_characters(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '.' || (u & 0xC0) == 0x80)
            continue;
        out += is_dos_name_char(c) ? static_cast<char>(std::toupper(u)) : '_';
    }
    return out;
}

// The DOS name of each entry of a directory listing, in the order given: names that are
// DOS names keep their spelling; longer ones get an alias of the first characters of the
// name, "~" and a number, and the first three characters of the extension
// ("A very long name.jpeg" -> "AVERYL~1.JPE"), numbered in the order of the listing and
// never equal to another name of the directory.
std::vector<std::string> dos_names(const std::vector<std::string>& entries) {
    std::vector<std::string> names(entries.size());
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (fits_dos_name(entries[i])) {
            names[i] = entries[i];
            taken.push_back(lowercase(entries[i]));
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!names[i].empty())
            continue;
        const std::string_view entry = entries[i];
        const std::size_t dot = entry.rfind('.');
        std::string base = dos_characters(entry.substr(0, dot));
        std::string extension =
            dot == std::string_view::npos ? std::string{} : dos_characters(entry.substr(dot + 1));
        if (base.empty())
            base = "_";
        extension = extension.substr(0, 3);
        for (int number = 1;; ++number) {
            const std::string tail = "~" + std::to_string(number);
            std::string alias = base.substr(0, 8 - tail.size()) + tail;
            if (!extension.empty())
                alias += "." + extension;
            const std::string key = lowercase(alias);
            if (std::find(taken.begin(), taken.end(), key) == taken.end()) {
                taken.push_back(key);
                names[i] = alias;
                break;
            }
        }
    }
    return names;
}

// A directory's entries in the order DOS lists them: by lowercased name, then by spelling.
std::vector<std::string> sorted_entries(const std::string& directory) {
    std::vector<std::string> entries;
    for (std::string& entry : directory_entries(directory)) {
        if (entry != "." && entry != "..")
            entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowercase(a), lb = lowercase(b);
        return la != lb ? la < lb : a < b;
    });
    return entries;
}

}  // namespace

Dos::Dos(std::string current_directory)
    : current_directory_(current_directory.empty() ? std::string(1, '.')
                                                   : std::move(current_directory)) {
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        setenv(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
}

std::string Dos::host_path(const std::string& dos_name) const {
    return host_path_in(current_directory_, dos_name);
}

std::string Dos::host_path_in(const std::string& directory, const std::string& dos_name) const {
    std::string name = dos_name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        name.erase(0, 2);
    }
    std::string path = directory;
    std::size_t start = 0;
    if (!name.empty() && name.front() == '/') {
        path.clear();  // the root
        start = 1;
    }
    bool resolving = true;  // stop matching once a component does not exist
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string component = name.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string chosen = component;
        // An existing spelling, else any spelling, else a DOS alias of a long name.
        if (resolving && component != "." && component != "..") {
            if (!exists(join(path, component))) {
                chosen.clear();
                const std::vector<std::string> entries = sorted_entries(path);
                for (const std::string& entry : entries) {
                    if (equal_ignoring_case(entry, component)) {
                        // Several spellings may exist on a case-sensitive disk: take the
                        // first in sorted order so the choice does not depend on the disk.
                        if (chosen.empty() || entry < chosen)
                            chosen = entry;
                    }
                }
                if (chosen.empty()) {  // a DOS alias of a long name
                    const std::vector<std::string> names = dos_names(entries);
                    for (std::size_t i = 0; i < names.size() && chosen.empty(); ++i) {
                        if (names[i] != entries[i] && equal_ignoring_case(names[i], component))
                            chosen = entries[i];
                    }
                }
                if (chosen.empty()) {
                    chosen = component;
                    resolving = false;
                }
            }
        }
        path = join(path, chosen);
    }
    return path.empty() ? "/" : path;
}

// Opens a regular host file as fopen would with `mode` ("rb", "r+b", "wb", "ab", ...). What
// is not a regular file is refused, and said through the notice: a FIFO would block the
// open (or every read) until a writer came, and a device is nothing a DOS program's file
// name means. The open itself does not wait (O_NONBLOCK), so a FIFO put in place after the
// check is refused too.
std::FILE* Dos::open_regular(const std::string& path, const std::string& mode) const {
    const bool update = mode.find('+') != std::string::npos;
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (mode[0] == 'r') {
        flags |= update ? O_RDWR : O_RDONLY;
    } else if (mode[0] == 'w' || mode[0] == 'a') {
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | (mode[0] == 'w' ? O_TRUNC : O_APPEND);
    } else {
        errno = EINVAL;
        return nullptr;
    }
    struct stat info {};
    const bool present = ::stat(path.c_str(), &info) == 0;
    if (present && !S_ISREG(info.st_mode)) {
        return refuse(path, info.st_mode);
    }
    const int descriptor = ::open(path.c_str(), flags, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return refuse(path, info.st_mode);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(descriptor, mode.c_str());
    if (file == nullptr) {
        const int failure = errno;
        ::close(descriptor);
        errno = failure;
    }
    return file;
}

std::FILE* Dos::refuse(const std::string& path, std::uint32_t mode) const {
    if (refused_file_notice_) {
        refused_file_notice_(path, mode);
    }
    errno = S_ISDIR(mode) ? EISDIR : EINVAL;
    return nullptr;
}

std::FILE* Dos::open(const std::string& dos_name, const char* mode) const {
    std::string host_mode;
    for (const char* c = mode; c && *c; ++c) {
        if (*c != 'b' && *c != 't')
            host_mode += *c;
    }
    if (host_mode.empty())
        return nullptr;
    host_mode += 'b';
    const std::string path = host_path(dos_name);
    const bool plain_name = dos_name.find_first_of("/\\:") == std::string::npos;
    if (plain_name && host_mode == "rb" && !settings_directory_.empty() && !exists(path)) {
        return open_regular(host_path_in(settings_directory_, dos_name), host_mode);
    }
    if (plain_name && host_mode != "rb" && !write_directory_.empty() &&
        (host_mode[0] == 'w' || !exists(path))) {
        std::error_code ignored;  // a directory that cannot be made fails the open below
        std::filesystem::create_directories(write_directory_, ignored);
        return open_regular(host_path_in(write_directory_, dos_name), host_mode);
    }
    return open_regular(path, host_mode);
}

// flock, not fcntl: its lock belongs to the open file, so closing another descriptor of the
// same file elsewhere in the process does not drop it.
bool Dos::lock(std::FILE* file, bool exclusive) {
    if (file == nullptr)
        return false;
    return flock(fileno(file), exclusive ? LOCK_EX : LOCK_SH) == 0;
}

// The pattern is matched against the host names; names longer than DOS allows come back as
// their 8.3 aliases ("AVERYV~1.MAP"), which host_path takes as well.
std::vector<std::string> Dos::find_files(const std::string& pattern) const {
    std::vector<std::string> found = find_files_in(current_directory_, pattern);
    if (found.empty() && !settings_directory_.empty() &&
        pattern.find_first_of("/\\:") == std::string::npos) {
        found = find_files_in(settings_directory_, pattern);
    }
    return found;
}

std::vector<std::string> Dos::find_files_in(const std::string& start,
                                            const std::string& pattern) const {
    std::string dos_pattern = pattern;
    std::replace(dos_pattern.begin(), dos_pattern.end(), '\\', '/');
    std::string directory = start;
    const std::size_t slash = dos_pattern.rfind('/');
    if (slash != std::string::npos) {
        directory = host_path(dos_pattern.substr(0, slash + 1));
        dos_pattern.erase(0, slash + 1);
    } else if (dos_pattern.size() >= 2 && dos_pattern[1] == ':') {
        dos_pattern.erase(0, 2);
    }
    const std::vector<std::string> entries = sorted_entries(directory);
    const std::vector<std::string> names = dos_names(entries);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        if (entry.front() == '.')
            continue;  // hidden files are not normal
        if (!dos_match(dos_pattern, entry))
            continue;
        if (!is_regular_file(join(directory, entry)))
            continue;
        found.push_back(names[i]);
    }
    return found;
}

const char* Dos::getenv(const std::string& name) const {
    const auto it = environment_.find(name);
    return it == environment_.end() ? nullptr : it->second.c_str();
}

void Dos::setenv(const std::string& name, const std::string& value) {
    // DOS holds no variable without a value: SET NAME= removes NAME.
    if (value.empty())
        environment_.erase(name);
    else
        environment_[name] = value;
}

void Dos::unsetenv(const std::string& name) {
    environment_.erase(name);
}

std::uint16_t Dos::allocate(std::uint16_t paragraphs, std::uint16_t* largest) {
    std::uint32_t control = kFirstControlBlock;  // the free gap's control paragraph
    std::uint32_t best = 0;
    auto try_gap = [&](std::uint32_t gap_end) -> std::uint16_t {
        if (gap_end <= control)
            return 0;
        const std::uint32_t usable = gap_end - control - 1;
        if (usable >= paragraphs)
            return static_cast<std::uint16_t>(control + 1);
        best = std::max(best, usable);
        return 0;
    };
    for (const auto& [segment, size] : blocks_) {
        if (const std::uint16_t found = try_gap(segment - 1u)) {
            blocks_[found] = paragraphs;
            return found;
        }
        control = std::uint32_t{segment} + size;
    }
    if (const std::uint16_t found = try_gap(kMemoryEnd)) {
        blocks_[found] = paragraphs;
        return found;
    }
    if (largest)
        *largest = static_cast<std::uint16_t>(best);
    return 0;
}

bool Dos::free(std::uint16_t segment) {
    return blocks_.erase(segment) == 1;
}

bool Dos::resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest) {
    const auto it = blocks_.find(segment);
    if (it == blocks_.end()) {
        if (largest)
            *largest = 0;
        return false;
    }
    const auto next = std::next(it);
    const std::uint32_t limit = next == blocks_.end() ? kMemoryEnd : next->first - 1u;
    const std::uint32_t available = limit - segment;
    if (paragraphs > available) {
        if (largest)
            *largest = static_cast<std::uint16_t>(available);
        return false;
    }
    it->second = paragraphs;
    return true;
}

std::uint16_t Dos::largest_free() const {
    std::uint32_t control = kFirstControlBlock;
    std::uint32_t best = 0;
    for (const auto& [segment, size] : blocks_) {
        if (segment - 1u > control)
            best = std::max(best, segment - 1u - control - 1);
        control = std::uint32_t{segment} + size;
    }
    if (kMemoryEnd > control)
        best = std::max(best, kMemoryEnd - control - 1);
    return static_cast<std::uint16_t>(best);
}

}  // namespace pc
