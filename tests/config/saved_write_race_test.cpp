// Key I from more than one process on one INI file: every record is kept whole, and a
// reader sees a record another process is adding either whole or not at all.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "config/ini.h"
#include "config/saved_settings.h"
#include "config/settings.h"
#include "pc/machine/services.h"
#include "support/config_fixture.h"

namespace {

const std::string kRecordStart = "[oldini]\n; Auto Added from Morvane v5.3\noldini=";
const std::string kOldLines = "[general]\nlocked=on\n";

// The record key I adds for a line whose first two values are given, the rest zero.
std::string record_with(int mintime, int randtime) {
    SavedSetting entry{};
    entry.values[0] = static_cast<std::int16_t>(mintime);
    entry.values[1] = static_cast<std::int16_t>(randtime);
    char line[kSavedValues * 8];
    format_saved_line(entry, line, sizeof line);
    return kRecordStart + line + "\n\n";
}

// The records of `text` from `at` to its end, each a whole record as key I writes it; false
// at anything else (a torn record, a stray line), with `at` left where it is.
bool whole_records(const std::string& text, std::size_t& at, std::vector<SavedSetting>& records) {
    while (at < text.size()) {
        if (text.compare(at, kRecordStart.size(), kRecordStart) != 0)
            return false;
        const std::size_t line_start = at + kRecordStart.size();
        const std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string::npos || text.compare(line_end, 2, "\n\n") != 0)
            return false;
        const std::string line = text.substr(line_start, line_end - line_start);
        SavedSetting entry{};
        char again[kSavedValues * 8];
        if (!parse_saved_line(line.c_str(), &entry))
            return false;
        format_saved_line(entry, again, sizeof again);
        if (line != again)
            return false;
        records.push_back(entry);
        at = line_end + 2;
    }
    return true;
}

// Whether process `pid` waits for a file lock, as the kernel's lock table shows it.
bool waits_for_a_lock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string blocked = "-> ";
    const std::string owner = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line)) {
        if (line.find(blocked) != std::string::npos && line.find(owner) != std::string::npos)
            return true;
    }
    return false;
}

// Runs until the child `pid` either waits for a lock (true) or has ended (false; its status
// in `status`). Neither outcome depends on how fast either process runs.
bool blocked_on_lock(pid_t pid, int& status) {
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        if (waits_for_a_lock(pid))
            return true;
        usleep(200);
    }
}

// The exit code in a wait status, -1 when the child did not exit normally.
int exit_code_of(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit code of the child `pid` once it ends.
int exit_code(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? exit_code_of(status) : -1;
}

class SavedWriteRaceTest : public ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        if (!std::ifstream("/proc/locks"))
            GTEST_SKIP() << "no /proc/locks to see a process wait for a lock";
        write_file("MORVANE.INI", kOldLines);
    }
    // Another program adding `record` to MORVANE.INI: it locks the file as key I does and
    // writes the first `part` bytes of the record at the end; finish_other() writes the rest
    // and closes the file, which ends the lock.
    void start_other(const std::string& record, std::size_t part) {
        other_ = dos_fopen("MORVANE.INI", "r+b");
        ASSERT_NE(other_, nullptr);
        ASSERT_TRUE(dos_lock_file(other_, DosLock::exclusive));
        other_record_ = record;
        other_part_ = part;
        ASSERT_EQ(std::fseek(other_, 0, SEEK_END), 0);
        ASSERT_EQ(std::fwrite(record.data(), 1, part, other_), part);
        ASSERT_EQ(std::fflush(other_), 0);
    }
    void finish_other() {
        const std::size_t rest = other_record_.size() - other_part_;
        ASSERT_EQ(std::fwrite(other_record_.data() + other_part_, 1, rest, other_), rest);
        ASSERT_EQ(std::fclose(other_), 0);
        other_ = nullptr;
    }
    // In a child: its copy of the other program's descriptor is closed, or the lock that
    // belongs to it would outlast the other program's close.
    void drop_inherited_other() {
        if (other_ != nullptr)
            close(fileno(other_));
    }
    void TearDown() override {
        if (other_ != nullptr)
            std::fclose(other_);
        ConfigTest::TearDown();
    }

  private:
    std::FILE* other_ = nullptr;
    std::string other_record_;
    std::size_t other_part_ = 0;
};

TEST_F(SavedWriteRaceTest, KeyIWaitsForARecordAnotherProcessIsAdding) {
    const std::string other = record_with(7, 1);
    start_other(other, other.size() / 2 + 5);  // the middle of its oldini line
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        drop_inherited_other();
        settings.mintime = 22;
        settings.randtime = 2;
        write_saved_setting();
        _exit(saved_count == 1 ? 0 : 1);
    }
    int status = 0;
    const bool waited = blocked_on_lock(child, status);
    EXPECT_TRUE(waited) << "key I went on while the file was locked";
    finish_other();
    EXPECT_EQ(waited ? exit_code(child) : exit_code_of(status), 0);
    const std::string text = read_file("MORVANE.INI");
    ASSERT_EQ(text.substr(0, kOldLines.size() + other.size()), kOldLines + other);
    std::size_t at = kOldLines.size() + other.size();
    std::vector<SavedSetting> added;
    EXPECT_TRUE(whole_records(text, at, added)) << "torn at byte " << at << ":\n" << text;
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].values[0], 22);
    EXPECT_EQ(added[0].values[1], 2);
}

TEST_F(SavedWriteRaceTest, ReaderSeesARecordBeingAddedWhole) {
    const std::string other = record_with(7, 1);
    start_other(other, other.size() - 12);  // the oldini line without its last values
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        drop_inherited_other();
        reset_saved_settings();
        ini_read("MORVANE.INI");
        const bool whole = saved_count == 1 && saved_settings[0].values[0] == 7 &&
                           saved_settings[0].values[1] == 1 && saved_settings[0].values[19] == 0;
        _exit(whole ? 0 : 10 + saved_count);
    }
    int status = 0;
    const bool waited = blocked_on_lock(child, status);
    EXPECT_TRUE(waited) << "the reader went on while the file was locked";
    finish_other();
    EXPECT_EQ(waited ? exit_code(child) : exit_code_of(status), 0);
}

// Two processes pressing I thirty times each, with records of different lengths, twenty
// times over: every record is in the file once, whole, each process's in the order written,
// and nothing else is.
TEST_F(SavedWriteRaceTest, TwoProcessesPressingIKeepEveryRecord) {
    constexpr int kPairs = 20;
    constexpr int kPresses = 30;
    const int mintimes[2] = {5, 32000};
    for (int pair = 0; pair < kPairs; ++pair) {
        write_file("MORVANE.INI", kOldLines);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t children[2];
        for (int p = 0; p < 2; ++p) {
            children[p] = fork();
            ASSERT_GE(children[p], 0);
            if (children[p] == 0) {
                close(start[1]);
                char byte;
                (void)!read(start[0], &byte, 1);  // both start when the pipe closes
                settings.mintime = static_cast<std::int16_t>(mintimes[p]);
                int written = 0;
                for (int press = 1; press <= kPresses; ++press) {
                    reset_saved_settings();
                    settings.randtime = static_cast<std::int16_t>(press);
                    write_saved_setting();
                    written += saved_count;
                }
                _exit(written == kPresses ? 0 : 1);
            }
        }
        close(start[0]);
        close(start[1]);
        EXPECT_EQ(exit_code(children[0]), 0) << "pair " << pair;
        EXPECT_EQ(exit_code(children[1]), 0) << "pair " << pair;

        const std::string text = read_file("MORVANE.INI");
        ASSERT_EQ(text.substr(0, kOldLines.size()), kOldLines) << "pair " << pair;
        std::size_t at = kOldLines.size();
        std::vector<SavedSetting> records;
        EXPECT_TRUE(whole_records(text, at, records))
            << "pair " << pair << ": torn at byte " << at << ":\n"
            << text.substr(at, 200);
        std::vector<int> presses[2];
        for (const SavedSetting& record : records) {
            const int p = record.values[0] == mintimes[0] ? 0 : 1;
            EXPECT_EQ(record.values[0], mintimes[p]);
            presses[p].push_back(record.values[1]);
        }
        std::vector<int> all_presses(kPresses);
        for (int press = 0; press < kPresses; ++press)
            all_presses[static_cast<std::size_t>(press)] = press + 1;
        EXPECT_EQ(presses[0], all_presses) << "pair " << pair;
        EXPECT_EQ(presses[1], all_presses) << "pair " << pair;
        if (HasFailure())
            break;
    }
}

}  // namespace
