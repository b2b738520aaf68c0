/*
 * Gives configuration tests a machine whose current directory is a fresh temporary directory, and
 * reads its files and text screen back. EnterHost answers each key wait by queuing Enter and
 * counts the waits. restart rebuilds the machine on the directory and reinstalls the host. screen
 * returns the 25 text rows as right-trimmed lines, and screen_run returns them as one unbroken
 * string.
 */
#include "support/config_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "config/saved_settings.h"
#include "palette/palette_bank.h"
#include "pc/input/keyboard.h"
#include "pc/machine/machine.h"

void EnterHost::key_wait(pc::Machine& machine) {
    ++waits;
    machine.keyboard().push(pc::scan::kEnter, '\r');
}

void ConfigTest::SetUp() {
    MachineTest::SetUp();
    reset_saved_settings();
    reset_palette_bank();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory; restart then points
    // the rebuilt machine at it.
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-config-XXXXXX");
    dir_ = mkdtemp(pattern.data());
    restart();
}

void ConfigTest::TearDown() {
    // The machine is torn down before the directory and everything written into it are removed.
    MachineTest::TearDown();
    std::filesystem::remove_all(dir_);
}

void ConfigTest::restart() {
    pc::MachineConfig config;
    config.current_directory = dir_.string();
    rebuild(config);
    machine().set_host(&host);
}

void ConfigTest::write_file(const std::string& name, const std::string& content) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << content;
}

std::string ConfigTest::read_file(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ConfigTest::screen() {
    std::string text;
    std::string pending;
    for (int row = 0; row < 25; ++row) {
        std::string line = text_row(row);
        for (char& c : line) {
            if (c == '\0')
                c = ' ';
        }
        // On an all-blank row, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        // Blank rows build up in pending and are added only when a later row has text, so trailing
        // empty rows are dropped. For example, rows "A", "", "B", "" give "A\n\nB".
        pending += line;
        if (!line.empty()) {
            text += pending;
            pending.clear();
        }
        pending += '\n';
    }
    return text;
}

std::string ConfigTest::screen_run() {
    std::string text;
    for (int row = 0; row < 25; ++row) {
        std::string line = text_row(row);
        for (char& c : line) {
            if (c == '\0')
                c = ' ';
        }
        text += line;
    }
    // Only the end of the whole run is trimmed, so blanks inside wrapped rows are kept.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
