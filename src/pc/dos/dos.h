// DOS services over the host: files with DOS name rules, directory search, environment,
// and the conventional-memory allocator over the 1 MiB physical memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pc {

class Dos {
  public:
    explicit Dos(std::string current_directory);

    // The host path a DOS file name refers to: backslashes become slashes, a drive letter
    // prefix is dropped, and each component is matched case-insensitively against the
    // existing entries (an exact match wins). A name that does not exist yet maps to the
    // spelling given, in the directory that exists.
    std::string host_path(const std::string& dos_name) const;
    // fopen on the host path (binary mode always; callers handle CR and Ctrl-Z). Only a
    // regular file is opened: anything else (a FIFO, a device, a directory) is refused at
    // once, without waiting, and said through the notice below.
    std::FILE* open(const std::string& dos_name, const char* mode) const;
    // Told of each file open() refuses: its host path and its st_mode.
    using RefusedFileNotice = std::function<void(const std::string& host_path, std::uint32_t mode)>;
    void set_refused_file_notice(RefusedFileNotice notice) {
        refused_file_notice_ = std::move(notice);
    }
    // Locks a whole open file against other processes (int 21h 5Ch over the file, with the
    // wait SHARE's retries give): shared for readers, exclusive for a writer. Waits until
    // granted; the lock lasts until the file is closed. False when it was not taken (a file
    // system that keeps no locks, a signal while waiting): the file is then used unlocked.
    static bool lock(std::FILE* file, bool exclusive);
    // Normal files in the current directory matching a DOS wildcard pattern ("*.pcx"),
    // case-insensitively, sorted by their lowercased names.
    std::vector<std::string> find_files(const std::string& pattern) const;

    // The user's settings directory on the host (empty: none). A search of the current
    // directory that finds nothing looks there, and a plain file name opened for reading
    // that the current directory lacks is opened from there.
    void set_settings_directory(std::string directory) {
        settings_directory_ = std::move(directory);
    }
    const std::string& settings_directory() const { return settings_directory_; }

    // Where files go that the program writes under a plain name, instead of the current
    // directory (empty: the current directory). A file it creates anew (mode "w", or one the
    // current directory lacks) is made there, the directory created when missing; a file
    // the current directory holds is still appended to or updated where it is.
    void set_write_directory(std::string directory) { write_directory_ = std::move(directory); }
    const std::string& write_directory() const { return write_directory_; }

    // Environment: taken from the host when the machine starts; tests may set entries. As in
    // DOS, a variable has a value: setting an empty one removes it.
    const char* getenv(const std::string& name) const;
    void setenv(const std::string& name, const std::string& value);
    void unsetenv(const std::string& name);

    // Memory (int 21h 48h/49h/4Ah): segments of a 640 KiB machine with DOS and Morvane's
    // own code already loaded. allocate returns the segment or 0 and sets `largest` to the
    // largest free block in paragraphs.
    std::uint16_t allocate(std::uint16_t paragraphs, std::uint16_t* largest);
    bool free(std::uint16_t segment);
    bool resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest);
    std::uint16_t largest_free() const;

    const std::string& current_directory() const { return current_directory_; }

  private:
    std::FILE* open_regular(const std::string& path, const std::string& mode) const;
    std::FILE* refuse(const std::string& path, std::uint32_t mode) const;
    std::string host_path_in(const std::string& directory, const std::string& dos_name) const;
    std::vector<std::string> find_files_in(const std::string& directory,
                                           const std::string& pattern) const;

    std::string current_directory_;
    std::string settings_directory_;
    std::string write_directory_;
    RefusedFileNotice refused_file_notice_;
    std::map<std::string, std::string> environment_;
    std::map<std::uint16_t, std::uint16_t> blocks_;  // segment -> paragraphs
};

}  // namespace pc
