// DOS services: name resolution, directory search, environment and memory.
#include "pc/dos/dos.h"
#include "pc/machine/clock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "pc/machine/services.h"
#include "support/pc_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosTest : public PcTest {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/pc_dos_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir_ = templ;
        pc::MachineConfig config;
        config.current_directory = dir_;
        build(config);
    }
    void TearDown() override {
        PcTest::TearDown();
        fs::remove_all(dir_);
    }
    void make_file(const std::string& name, const std::string& contents = "x") {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << contents;
    }
    std::string dir_;
};

TEST_F(DosTest, WildcardSearchFindsNormalFilesSortedIgnoringCase) {
    for (const char* name : {"b.PCX", "A.pcx", "c.pcx.bak", "notes.txt", "x.pcxx", "NOEXT"}) {
        make_file(name);
    }
    fs::create_directory(dir_ + "/dir.pcx");  // a directory is not a normal file
    EXPECT_EQ(dos_find_files("*.pcx"), (std::vector<std::string>{"A.pcx", "b.PCX"}));
    EXPECT_EQ(dos_find_files("*.PCX"), (std::vector<std::string>{"A.pcx", "b.PCX"}));
    EXPECT_EQ(dos_find_files("?.pcx"), (std::vector<std::string>{"A.pcx", "b.PCX"}));
    EXPECT_EQ(dos_find_files("*.map"), std::vector<std::string>{});
    EXPECT_EQ(dos_find_files("*.*").size(), 6u);
    EXPECT_EQ(dos_find_files("n*.t?t"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(dos_find_files("C:*.bak"), std::vector<std::string>{"CPCX~1.BAK"});
}

// A FIFO or a directory where a file is opened is refused at once in every mode, without
// waiting for a writer or reader and without touching it, and the host is told; a regular
// file opens as before. A FIFO in the settings directory is refused the same way.
TEST_F(DosTest, OnlyRegularFilesOpenAndTheOthersAreRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir_ + "/PIPE.INI").c_str(), 0644), 0);
    fs::create_directory(dir_ + "/FOLDER.TAB");
    fs::create_directories(dir_ + "/settings");
    ASSERT_EQ(::mkfifo((dir_ + "/settings/HOME.INI").c_str(), 0644), 0);
    pc::machine().dos().set_settings_directory(dir_ + "/settings");
    std::vector<std::pair<std::string, bool>> refused;  // host path, a FIFO
    pc::machine().dos().set_refused_file_notice([&](const std::string& path, std::uint32_t mode) {
        refused.emplace_back(path, S_ISFIFO(mode));
    });
    const struct {
        const char* name;
        bool fifo;
    } kRefused[] = {{"pipe.ini", true}, {"folder.tab", false}};
    for (const char* mode : {"rb", "r+b", "wb", "ab", "w+b", "a+b"}) {
        for (const auto& special : kRefused) {
            refused.clear();
            EXPECT_EQ(dos_fopen(special.name, mode), nullptr) << special.name << " " << mode;
            ASSERT_EQ(refused.size(), 1u) << special.name << " " << mode;
            EXPECT_TRUE(
                refused[0].first.ends_with(special.name[0] == 'p' ? "PIPE.INI" : "FOLDER.TAB"))
                << refused[0].first;
            EXPECT_EQ(refused[0].second, special.fifo);
        }
        make_file("REAL.INI", "kept");
        std::FILE* file = dos_fopen("real.ini", mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_EQ(std::fputs("x", file) >= 0, mode[0] != 'r' || mode[1] == '+') << mode;
        std::fclose(file);
    }
    EXPECT_TRUE(fs::is_fifo(dir_ + "/PIPE.INI"));
    refused.clear();
    EXPECT_EQ(dos_fopen("home.ini", "rb"), nullptr);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].first, dir_ + "/settings/HOME.INI");
}

TEST_F(DosTest, LongHostNamesReachDosAsTheirShortAliases) {
    const struct {
        const char* host;
        const char* dos;
    } kFiles[] = {
        {"A very long name.map", "AVERYL~1.MAP"},
        {"averyverylongname.map", "AVERYV~1.MAP"},
        {"averyverylongname2.map", "AVERYV~2.MAP"},
        {"colours.mapx", "COLOUR~1.MAP"},  // its alias ends in .MAP, the file does not
        {"fire.map", "fire.map"},          // a DOS name keeps its spelling
        {"lava long.map", "LAVALO~1.MAP"},
        {"lava~1.map", "lava~1.map"},
        {"Sunset+Sea.map", "SUNSET~1.MAP"},      // '+' is no DOS character
        {"\xC3\xA9t\xC3\xA9.map", "_T_~1.MAP"},  // short, but not DOS characters
    };
    std::vector<std::string> expected;
    for (const auto& f : kFiles) {
        make_file(f.host, f.host);
        if (std::string(f.host).ends_with(".map"))
            expected.push_back(f.dos);
    }
    // Listed in the order of the host names, each within DOS's 12 characters.
    EXPECT_EQ(dos_find_files("*.map"), expected);
    // An alias opens the file it stands for, in either case.
    for (const auto& f : kFiles) {
        std::string lower = f.dos;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& name : {std::string(f.dos), lower}) {
            std::FILE* file = dos_fopen(name.c_str(), "r");
            ASSERT_NE(file, nullptr) << name;
            char text[64] = {};
            EXPECT_GT(std::fread(text, 1, sizeof text - 1, file), 0u);
            std::fclose(file);
            EXPECT_STREQ(text, f.host) << name;
        }
    }
    EXPECT_EQ(dos_fopen("AVERYV~3.MAP", "r"), nullptr);
}

TEST_F(DosTest, NamesResolveIgnoringCaseAndExactSpellingWins) {
    fs::create_directory(dir_ + "/Pics");
    make_file("Pics/Sun.PCX", "sun");
    make_file("MORVANE.INI", "upper");
    make_file("morvane.ini", "lower");
    auto read = [](std::FILE* file) {
        std::string text;
        if (!file)
            return std::string("<none>");
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(file);
        return text;
    };
    EXPECT_EQ(read(dos_fopen("C:PICS\\sun.pcx", "r")), "sun");
    EXPECT_EQ(read(dos_fopen("pics/SUN.pcx", "rb")), "sun");
    EXPECT_EQ(read(dos_fopen("MORVANE.INI", "rt")), "upper");
    EXPECT_EQ(read(dos_fopen("morvane.ini", "r")), "lower");
    EXPECT_EQ(dos_fopen("missing.ini", "r"), nullptr);

    // A new file goes where the existing directory is, with the spelling given.
    std::FILE* created = dos_fopen("PICS\\New.Map", "w");
    ASSERT_NE(created, nullptr);
    std::fputs("1\r\n", created);
    std::fclose(created);
    EXPECT_EQ(m().dos().host_path("pics\\NEW.MAP"), dir_ + "/Pics/New.Map");
    std::ifstream in(dir_ + "/Pics/New.Map", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "1\r\n");  // binary: no translation
}

TEST_F(DosTest, EnvironmentComesFromTheHostAndCanBeChanged) {
    ::setenv("PC_DOS_TEST_VALUE", "abc", 1);
    build(pc::MachineConfig{});
    ::unsetenv("PC_DOS_TEST_VALUE");
    ASSERT_NE(dos_getenv("PC_DOS_TEST_VALUE"), nullptr);
    EXPECT_STREQ(dos_getenv("PC_DOS_TEST_VALUE"), "abc");
    m().dos().setenv("ULTRASND", "240,3,3,11,5");
    EXPECT_STREQ(dos_getenv("ULTRASND"), "240,3,3,11,5");
    m().dos().unsetenv("ULTRASND");
    EXPECT_EQ(dos_getenv("ULTRASND"), nullptr);
}

TEST_F(DosTest, AnEmptyVariableIsNotHeld) {
    // DOS cannot hold a variable without a value: SET NAME= removes it.
    ::setenv("ULTRASND", "", 1);
    build(pc::MachineConfig{});
    ::unsetenv("ULTRASND");
    EXPECT_EQ(dos_getenv("ULTRASND"), nullptr);
    m().dos().setenv("BLASTER", "A220");
    m().dos().setenv("BLASTER", "");
    EXPECT_EQ(dos_getenv("BLASTER"), nullptr);
}

TEST_F(DosTest, MemoryAllocationFirstFitAndLargestBlock) {
    std::uint16_t largest = 0;
    EXPECT_EQ(dos_allocate(0xFFFF, &largest), 0);
    const std::uint16_t fresh = largest;
    EXPECT_EQ(fresh, m().dos().largest_free());
    EXPECT_GT(fresh * 16u, 500u * 1024);  // a plausible DOS machine with a program loaded
    EXPECT_LT(fresh * 16u, 640u * 1024);

    const std::uint16_t a = dos_allocate(0x1000, &largest);
    const std::uint16_t b = dos_allocate(0x1000, &largest);
    const std::uint16_t c = dos_allocate(0x1000, &largest);
    ASSERT_NE(a, 0);
    EXPECT_EQ(b, a + 0x1001);  // each block after its control paragraph
    EXPECT_EQ(c, b + 0x1001);
    EXPECT_EQ(m().dos().largest_free(), fresh - 3 * 0x1001);

    EXPECT_TRUE(dos_free(b));
    EXPECT_FALSE(dos_free(b));
    EXPECT_EQ(dos_allocate(0x0800, &largest), b);  // first fit reuses the hole
    EXPECT_FALSE(m().dos().resize(b, 0x1001, &largest));
    EXPECT_EQ(largest, 0x1000);  // up to the next block's control paragraph
    EXPECT_TRUE(m().dos().resize(b, 0x1000, &largest));

    // Filling memory fails cleanly and reports what is left.
    EXPECT_EQ(dos_allocate(0x9000, &largest), 0);
    EXPECT_EQ(largest, m().dos().largest_free());
    EXPECT_TRUE(dos_free(a));
    EXPECT_TRUE(dos_free(b));
    EXPECT_TRUE(dos_free(c));
    EXPECT_EQ(m().dos().largest_free(), fresh);

    // Allocated memory is real memory: reachable through segment:offset.
    ASSERT_NE(real_pointer(a, 0), nullptr);
    EXPECT_EQ(real_pointer(a, 0x10), real_pointer(a + 1, 0));
    EXPECT_EQ(real_pointer(0xFFFF, 0x0010), nullptr);  // past the first megabyte
}

}  // namespace

namespace {

TEST_F(DosTest, TheSettingsDirectoryStandsInWhenTheCurrentOneHasNothing) {
    const std::string settings = dir_ + "/settings";
    fs::create_directories(settings);
    std::ofstream(settings + "/Warm.MAP") << "0 0 0\n";
    std::ofstream(settings + "/words.txt") << "from settings\n";
    std::ofstream(settings + "/pic.pcx") << "p";
    make_file("here.pcx");
    pc::machine().dos().set_settings_directory(settings);
    // Searches: a kind the current directory has is taken from it alone.
    EXPECT_EQ(dos_find_files("*.pcx"), std::vector<std::string>{"here.pcx"});
    EXPECT_EQ(dos_find_files("*.map"), std::vector<std::string>{"Warm.MAP"});
    // Reading a plain name falls back; writing and names with a directory never do.
    std::FILE* file = dos_fopen("WARM.MAP", "r");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    file = dos_fopen("words.txt", "rb");
    ASSERT_NE(file, nullptr);
    char line[32] = {};
    EXPECT_NE(std::fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "from settings\n");
    std::fclose(file);
    EXPECT_EQ(dos_fopen(".\\words.txt", "rb"), nullptr);
    EXPECT_EQ(dos_fopen("missing.txt", "rb"), nullptr);
    file = dos_fopen("new.txt", "a+b");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(fs::exists(dir_ + "/new.txt"));
    EXPECT_FALSE(fs::exists(settings + "/new.txt"));
}

}  // namespace

namespace {

// A run started where the user chose nothing writes its new files elsewhere; a file the
// current directory holds is still appended to in place.
TEST_F(DosTest, TheWriteDirectoryTakesNewFilesOnly) {
    const std::string elsewhere = dir_ + "/config/morvane";
    make_file("KEPT.INI", "[general]\n");
    make_file("morvane.dbg", "old");
    pc::machine().dos().set_write_directory(elsewhere);
    const struct {
        const char* name;
        const char* mode;
        std::string where;
    } cases[] = {
        {"morvane.dbg", "w", elsewhere},  // made anew: elsewhere, even over an old one here
        {"new.ini", "ab", elsewhere},     // created by appending
        {"kept.ini", "ab", dir_},         // the file here, appended to where it is
        {"KEPT.INI", "r+b", dir_},
        {".\\here.txt", "w", dir_},  // a name with a directory part is taken as it stands
    };
    for (const auto& c : cases) {
        std::FILE* file = dos_fopen(c.name, c.mode);
        ASSERT_NE(file, nullptr) << c.name;
        std::fputs("x", file);
        std::fclose(file);
    }
    EXPECT_EQ(std::ifstream(elsewhere + "/morvane.dbg").get(), 'x');
    EXPECT_EQ(std::ifstream(dir_ + "/morvane.dbg").get(), 'o');
    EXPECT_TRUE(fs::exists(elsewhere + "/new.ini"));
    EXPECT_FALSE(fs::exists(dir_ + "/new.ini"));
    EXPECT_FALSE(fs::exists(elsewhere + "/KEPT.INI"));
    std::string kept;
    std::getline(std::ifstream(dir_ + "/KEPT.INI"), kept, '\0');
    EXPECT_EQ(kept, "xgeneral]\nx");  // updated at its start, then appended to
    EXPECT_TRUE(fs::exists(dir_ + "/here.txt"));
}

}  // namespace
