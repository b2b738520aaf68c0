/*
 * Makes a uniquely named directory under the system temporary directory, writes and reads files in
 * it, and removes it with everything in it on destruction.
 */
#include "support/temp_directory.h"

#include <fstream>
#include <random>
#include <sstream>

TempDirectory::TempDirectory() {
    std::random_device device;
    for (;;) {
        path_ =
            std::filesystem::temp_directory_path() / ("morvane-test-" + std::to_string(device()));
        // create_directory returns false when the name is taken, so another random number is
        // tried.
        if (std::filesystem::create_directory(path_)) {
            break;
        }
    }
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(const std::string& name, const std::string& bytes) const {
    // Parent directories are made first, so names such as a/b.txt work.
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream file(path_ / name, std::ios::binary);
    file << bytes;
}

std::string TempDirectory::read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
