// The user's settings directory ($XDG_CONFIG_HOME/morvane, else ~/.config/morvane) holds
// MORVANE.INI when the current directory and PATH have none, and key I appends to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

const char kArguments[] = "-D -D --headless --epoch=5 --quit-after=6 --keys=4:i";
const char kIni[] = "[startup]\nmintime=4321\n";

TEST(SettingsDirectory, XdgConfigHomeHoldsTheIniAndKeyIAppendsToIt) {
    TempDirectory directory;
    directory.write("xdg/morvane/MORVANE.INI", kIni);
    directory.write("home/placeholder", "");
    ScopedEnvironment home("HOME", directory.str() + "/home");
    ScopedEnvironment xdg("XDG_CONFIG_HOME", directory.str() + "/xdg");
    ScopedEnvironment path("PATH", "/usr/bin:/bin");
    const RunResult run = run_morvane(directory.str() + "/run", kArguments);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string ini = directory.read("xdg/morvane/MORVANE.INI");
    EXPECT_EQ(ini.rfind(kIni, 0), 0u);
    // The saved line carries the value read from that file: mintime comes first.
    EXPECT_NE(ini.find("[oldini]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("oldini=4321_"), std::string::npos) << ini;
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "run" / "MORVANE.INI"));
}

TEST(SettingsDirectory, HomeConfigIsTheDefaultAndTheCurrentDirectoryComesFirst) {
    TempDirectory directory;
    directory.write("home/.config/morvane/MORVANE.INI", kIni);
    directory.write("run/MORVANE.INI", "[startup]\nmintime=1234\n");
    ScopedEnvironment home("HOME", directory.str() + "/home");
    unsetenv("XDG_CONFIG_HOME");
    const RunResult run = run_morvane(directory.str() + "/run", kArguments);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(directory.read("run/MORVANE.INI").find("oldini=1234_"), std::string::npos);
    EXPECT_EQ(directory.read("home/.config/morvane/MORVANE.INI"), kIni);
}

// With no MORVANE.INI read anywhere, key I creates one in the settings directory, where
// the next start finds it, and none in the current directory.
TEST(SettingsDirectory, WithNoIniAnywhereKeyICreatesOneInTheSettingsDirectory) {
    TempDirectory directory;
    directory.write("home/placeholder", "");
    ScopedEnvironment home("HOME", directory.str() + "/home");
    ScopedEnvironment path("PATH", "/usr/bin:/bin");
    unsetenv("XDG_CONFIG_HOME");
    const RunResult run = run_morvane(directory.str() + "/run", kArguments);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(directory.read("home/.config/morvane/MORVANE.INI").find("[oldini]"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "run" / "MORVANE.INI"));
}

// morvane.dbg lands in a directory the user chose; started in the home directory, the run
// writes it into the settings directory instead, and appends to a MORVANE.INI kept there.
TEST(SettingsDirectory, RunsStartedInTheHomeDirectoryWriteIntoTheSettingsDirectory) {
    TempDirectory directory;
    directory.write("home/MORVANE.INI", kIni);
    ScopedEnvironment home("HOME", directory.str() + "/home");
    unsetenv("XDG_CONFIG_HOME");
    const RunResult chosen = run_morvane(directory.str() + "/chosen", "-h");
    EXPECT_EQ(chosen.exit_code, 1) << chosen.output;
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "chosen" / "morvane.dbg"));
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "home" / ".config"));

    const RunResult at_home = run_morvane(directory.str() + "/home", kArguments);
    ASSERT_EQ(at_home.exit_code, 0) << at_home.output;
    EXPECT_TRUE(
        std::filesystem::exists(directory.path() / "home" / ".config" / "morvane" / "morvane.dbg"));
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "home" / "morvane.dbg"));
    EXPECT_NE(directory.read("home/MORVANE.INI").find("oldini=4321_"), std::string::npos);
    EXPECT_FALSE(
        std::filesystem::exists(directory.path() / "home" / ".config" / "morvane" / "MORVANE.INI"));
}

}  // namespace
