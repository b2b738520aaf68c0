// Key I on files that resist: the INI file ends either as it was or with one complete
// record, and the picture says which.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "config/ini.h"
#include "config/saved_settings.h"
#include "config/settings.h"
#include "core/idle.h"
#include "effects/pictures.h"
#include "support/config_fixture.h"

namespace {

constexpr char kRecordStart[] = "[oldini]\n; Auto Added from Morvane v5.3\noldini=";

// A small tmpfs over a directory for as long as the object lives (root only).
class TmpfsMount {
  public:
    TmpfsMount(const std::filesystem::path& at, const char* options) : at_(at) {
        mounted_ = geteuid() == 0 && mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
    }
    ~TmpfsMount() {
        if (mounted_) {
            umount(at_.c_str());
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }
    bool make_read_only() const {
        return mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

class SavedWriteTest : public ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        settings.mintime = 11;
        settings.sample_rate = 44100;
    }
    // The picture the given texts make on a cleared frame.
    static std::vector<std::uint8_t> stamped(
        std::initializer_list<std::pair<int, const char*>> lines) {
        std::memset(work_picture, 0, kPictureSize);
        for (const auto& [y, text] : lines) {
            stamp_text(0, static_cast<std::int16_t>(y), 2, 255, text);
        }
        return {work_picture, work_picture + kPictureSize};
    }
    static std::vector<std::uint8_t> picture() {
        return {work_picture, work_picture + kPictureSize};
    }
    // Fills the file system holding the test directory up to its last byte.
    void fill_up() const {
        const std::string filler = (dir() / "filler").string();
        FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::setvbuf(file, nullptr, _IONBF, 0);
        const std::string block(512, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
        }
        while (std::fputc('f', file) != EOF) {
        }
        std::fclose(file);
    }
};

TEST_F(SavedWriteTest, RecordGoesBeforeAnEndMarkAndWhatFollowsItIsKept) {
    struct Case {
        const char* name;
        std::string before;  // the text the reader sees
        std::string after;   // the mark and what follows it
        std::string joint;   // the line feed added when the text before ends without one
    };
    const Case cases[] = {
        {"mark on a line of its own", "[general]\nlocked=on\n", "\x1a[general]\nvesa=on\n", ""},
        {"mark inside a line", "[general]\r\nlocked=on", "\x1aold notes\n\x1a\x1a", "\n"},
        {"mark first", "", "\x1a\n[oldini]\n", ""},
    };
    for (const Case& c : cases) {
        write_file("MORVANE.INI", c.before + c.after);
        reset_saved_settings();
        write_saved_setting();
        const std::string text = read_file("MORVANE.INI");
        const std::string expected_start = c.before + c.joint + kRecordStart + "11_";
        EXPECT_EQ(text.substr(0, expected_start.size()), expected_start) << c.name;
        EXPECT_EQ(text.substr(text.size() - c.after.size() - 2), "\n\n" + c.after) << c.name;
        EXPECT_EQ(saved_count, 1) << c.name;

        reset_saved_settings();
        ini_read("MORVANE.INI");
        ASSERT_EQ(saved_count, 1) << c.name;
        EXPECT_EQ(static_cast<std::uint16_t>(saved_settings[0].values[17]), 44100) << c.name;
    }
}

TEST_F(SavedWriteTest, SymbolicLinkKeepsPointingAtTheFileThatGrows) {
    write_file("real/settings.ini", "[general]\nlocked=on\n");
    std::filesystem::create_symlink(dir() / "real/settings.ini", dir() / "MORVANE.INI");
    write_saved_setting();
    EXPECT_TRUE(std::filesystem::is_symlink(dir() / "MORVANE.INI"));
    const std::string text = read_file("real/settings.ini");
    EXPECT_EQ(text.substr(0, 20 + std::strlen(kRecordStart)),
              std::string("[general]\nlocked=on\n") + kRecordStart);
    EXPECT_EQ(saved_count, 1);
    EXPECT_EQ(picture(), stamped({{0, "Adding to inifile"}}));
}

TEST_F(SavedWriteTest, ReadOnlyFileIsLeftAloneAndSaysItCannotOpen) {
    TmpfsMount tmpfs(dir(), "size=64k");
    const std::string original = "[general]\nlocked=on\n";
    write_file("MORVANE.INI", original);
    if (tmpfs.mounted()) {
        ASSERT_TRUE(tmpfs.make_read_only());
    } else if (geteuid() != 0) {
        std::filesystem::permissions(dir() / "MORVANE.INI", std::filesystem::perms::owner_read);
    } else {
        GTEST_SKIP() << "running as root without mount: no file is read-only";
    }
    std::memset(work_picture, 0, kPictureSize);
    write_saved_setting();
    EXPECT_EQ(read_file("MORVANE.INI"), original);
    EXPECT_EQ(saved_count, 0);
    EXPECT_EQ(picture(), stamped({{0, "Cannot open INI"}}));
}

TEST_F(SavedWriteTest, FullFileSystemLeavesTheFileAsItWas) {
    TmpfsMount tmpfs(dir(), "size=16k");
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Ends 40 bytes short of a page: part of the record fits, the rest does not; and with an
    // end mark, the bytes after the mark would have to move.
    for (const std::string& after : {std::string(), std::string("\x1akept\n")}) {
        std::filesystem::remove(dir() / "filler");
        std::string original = "[general]\n" + std::string(4096 - 40 - 11 - after.size(), ';');
        original += "\n" + after;
        write_file("MORVANE.INI", original);
        fill_up();
        write_saved_setting();
        EXPECT_EQ(read_file("MORVANE.INI"), original);
        EXPECT_EQ(saved_count, 0);
        EXPECT_EQ(picture(), stamped({{0, "Adding to inifile"},
                                      {30, "Cannot write INI"},
                                      {60, "INI left unchanged"}}));
    }
}

}  // namespace
