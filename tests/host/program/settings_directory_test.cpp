// When the current directory counts as one the user chose for the program's files.
#include "host/program/settings_directory.h"

#include <gtest/gtest.h>

#include "support/temp_directory.h"

namespace {

TEST(WriteDirectory, HomeAndTheDesktopEntryAreNoChoice) {
    const TempDirectory directory;
    const std::string home = directory.str();
    const std::string work = home + "/music";
    std::filesystem::create_directories(work);
    const std::string entry = "/usr/share/applications/morvane.desktop";
    const struct {
        host::Launch launch;
        bool unchosen;
    } cases[] = {
        {{work, home, "", "", 42}, false},
        {{home, home, "", "", 42}, true},
        {{home + "/music/..", home, "", "", 42}, true},  // the same directory, spelt otherwise
        {{work, home, entry, "42", 42}, true},           // started by the entry
        {{work, home, entry, "41", 42}, false},          // a child of the process it started
        {{work, home, "/usr/share/applications/other.desktop", "42", 42}, false},
        {{work, "", "", "", 42}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::started_without_chosen_directory(c.launch), c.unchosen)
            << c.launch.current_directory << " " << c.launch.desktop_file << " "
            << c.launch.desktop_pid;
    }
}

}  // namespace
