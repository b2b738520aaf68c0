// End-to-end runs given files that are not what they seem: FIFOs where Morvane opens its
// settings, messages or tables, a FIFO or noise where a disc is expected, and option words
// that carry terminal controls. Each is refused at once with one line that says what is
// wrong; none blocks the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

// The environment of a run: its own home and settings directory, and no MORVANE.INI along
// PATH.
std::string isolated(const TempDirectory& directory) {
    return "export HOME='" + directory.str() + "/home' PATH=/usr/bin:/bin && unset XDG_CONFIG_HOME";
}

void make_fifo(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

TEST(SpecialFiles, FifosWhereMorvaneOpensItsFilesAreRefusedAtOnce) {
    const struct {
        const char* name;
        const char* fifo;       // under the temporary directory
        const char* directory;  // where the run starts
        const char* arguments;
        const char* said;  // the path as the line names it ("" : the FIFO's full path)
    } kCases[] = {
        {"MORVANE.INI in the current directory", "run/MORVANE.INI", "run", "", "MORVANE.INI"},
        {"MORVANE.INI in the settings directory, run from home", "home/.config/morvane/MORVANE.INI",
         "home", "", ""},
        {"-q", "run/messages.txt", "run", "-q messages.txt", "messages.txt"},
        {"-t", "run/table.tab", "run", "-t table.tab", "table.tab"},
    };
    for (const auto& c : kCases) {
        TempDirectory directory;
        make_fifo(directory.path() / c.fifo);
        std::filesystem::create_directories(directory.path() / c.directory);
        const RunResult run =
            run_morvane_errors(directory.str() + "/" + c.directory,
                               std::string("-D --headless --epoch=5 --quit-after=3 ") + c.arguments,
                               isolated(directory));
        EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.output;
        const std::string path = *c.said != '\0' ? c.said : directory.str() + "/" + c.fifo;
        EXPECT_EQ(run.output, "morvane: " + path + ": a FIFO, not a regular file; not opened\n")
            << c.name;
    }
}

TEST(SpecialFiles, MessagesSayWhatIsWrong) {
    const struct {
        const char* name;
        const char* arguments;
        const char* said;
    } kCases[] = {
        {"a FIFO as a playlist", "list.m3u",
         "morvane: list.m3u: a FIFO, not a regular file; a playlist or cue sheet must be one\n"},
        {"noise named .mp3", "noise.mp3",
         "morvane: noise.mp3: cannot be decoded (format not recognised)\n"},
        {"terminal controls in an unknown option", "\"$(printf -- '--col\\033[31mour\\nx=1')\"",
         "morvane: unknown option --col\\x1b[31mour\\nx (see morvane --help)\n"},
        {"bytes that are not UTF-8", "\"$(printf -- '--\\377\\303')\"",
         "morvane: unknown option --\\xff\\xc3 (see morvane --help)\n"},
    };
    TempDirectory directory;
    make_fifo(directory.path() / "list.m3u");
    std::string noise(20000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
    }
    directory.write("noise.mp3", noise);
    for (const auto& c : kCases) {
        const RunResult run = run_morvane_errors(
            directory.str(), std::string("--headless --quit-after=3 ") + c.arguments,
            isolated(directory));
        EXPECT_EQ(run.exit_code, 2) << c.name;
        EXPECT_EQ(run.output, c.said) << c.name;
    }
}

}  // namespace
