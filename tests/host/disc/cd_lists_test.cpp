// Cue sheets, playlists and where the disc's files come from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/disc/cue_sheet.h"
#include "host/disc/disc_sources.h"
#include "host/disc/m3u_playlist.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

using Starts = std::vector<std::uint32_t>;

// The sheet mixes a byte-order mark, CRLF and LF endings, lower-case keywords, quoted and unquoted
// names and four file types, so one parse covers most of the reader's accepted syntax.
TEST(CueSheet, FilesTracksAndStarts) {
    const std::string sheet =
        "\xEF\xBB\xBFREM GENRE Test\r\n"
        "PERFORMER \"Someone\"\r\n"
        "FILE \"side one.flac\" WAVE\r\n"
        "  TRACK 01 AUDIO\r\n"
        "    TITLE \"First\"\r\n"
        "    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n"
        "    INDEX 00 03:58:70\r\n"
        "    INDEX 01 04:00:10\r\n"
        "file side\\two.wav wave\n"
        "  track 3 audio\n"
        "    index 1 00:01:00\n"
        "FILE /abs/image.bin BINARY\n"
        "  TRACK 05 AUDIO\n"
        "    INDEX 01 100:00:74\n"
        "FILE image.be MOTOROLA\n"
        "  TRACK 06 AUDIO\n"
        "    INDEX 01 00:00:00\n";
    std::vector<host::CueFile> files;
    std::string error;
    // The second argument is the directory that relative FILE names are joined to; an absolute
    // name such as /abs/image.bin is kept as it is.
    ASSERT_TRUE(host::parse_cue_sheet(sheet, "/music", files, error)) << error;
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].path, "/music/side one.flac");
    // Only INDEX 01 sets a start, counted in sectors of 75 a second: 04:00:10 gives (4 * 60 + 0) *
    // 75 + 10 = 18010, and the INDEX 00 before it adds nothing.
    EXPECT_EQ(files[0].track_starts, (Starts{0, (4 * 60) * 75 + 10}));
    EXPECT_FALSE(files[0].raw);
    // The unquoted name's backslash becomes a slash, and the lower-case "file", "wave", "track"
    // and "index" lines are read like upper-case ones.
    EXPECT_EQ(files[1].path, "/music/side/two.wav");
    // Track 3 follows track 2 of the file before; index 1 at 00:01:00 is 1 * 75 = 75 sectors.
    EXPECT_EQ(files[1].track_starts, (Starts{75}));
    EXPECT_EQ(files[2].path, "/abs/image.bin");
    // Minutes may pass 99: 100:00:74 gives 100 * 60 * 75 + 74 = 450074.
    EXPECT_EQ(files[2].track_starts, (Starts{100 * 60 * 75 + 74}));
    EXPECT_TRUE(files[2].raw);
    // BINARY is read as raw little-endian samples, and MOTOROLA as raw big-endian ones.
    EXPECT_FALSE(files[2].big_endian);
    EXPECT_TRUE(files[3].raw);
    EXPECT_TRUE(files[3].big_endian);
}

TEST(CueSheet, MistakesAreNamedWithTheirLine) {
    const struct {
        const char* sheet;
        const char* message;
    } kCases[] = {
        {"TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: TRACK before any FILE"},
        {"FILE a.wav WAVE\nINDEX 01 00:00:00\n", "line 2: INDEX outside a TRACK"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "line 3: track 1 has no INDEX 01"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\n", "line 2: track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "line 2: track 1 is not an audio track"},
        {"FILE a.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
         "line 4: track 2 does not follow track 2"},
        {"FILE a.wav WAVE\nTRACK 00 AUDIO\n", "line 2: bad track number"},
        {"FILE a.wav WAVE\nTRACK 100 AUDIO\n", "line 2: bad track number"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 3: bad INDEX line"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 3: bad INDEX line"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00\n", "line 3: bad INDEX line"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "line 5: track 2 does not start after the track before it"},
        {"FILE a.wav WAVE\nFILE b.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "line 2: FILE without a TRACK before it"},
        {"FILE \"a.wav WAVE\n", "line 1: FILE needs a file name"},
        {"REM nothing\n", "line 2: no tracks in the cue sheet"},
        {"", "line 1: no tracks in the cue sheet"},
    };
    for (const auto& c : kCases) {
        std::vector<host::CueFile> files;
        std::string error;
        EXPECT_FALSE(host::parse_cue_sheet(c.sheet, ".", files, error)) << c.sheet;
        EXPECT_EQ(error, c.message) << c.sheet;
        // On failure the output list stays empty, so no partly read files escape.
        EXPECT_TRUE(files.empty());
    }
}

TEST(M3uPlaylist, PathsCommentsAndUrls) {
    const std::string list =
        "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n01 first.flac\r\n\r\n  /abs/second.ogg  \r\n"
        "sub\\third.wav\nfile:///music/fourth%20track.flac\nfile://localhost/x/y%2.wav\n"
        "file:///m/caf%C3%A9\r\nfile:///m/na%C3%AFf%C3%A9";  // escapes ending lines and the text
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(host::parse_m3u_playlist(list, "/lists", files, error)) << error;
    EXPECT_EQ(files, (std::vector<std::string>{"/lists/01 first.flac", "/abs/second.ogg",
                                               "/lists/sub/third.wav", "/music/fourth track.flac",
                                               "/x/y%2.wav", "/m/caf\xC3\xA9",
                                               "/m/na\xC3\xAF"
                                               "f\xC3\xA9"}));

    // Any other scheme is refused with the line that names it, and so is a file URL with another
    // host or with no path.
    EXPECT_FALSE(
        host::parse_m3u_playlist("a.flac\nhttp://radio.example/stream\n", ".", files, error));
    EXPECT_EQ(error, "line 2: \"http://radio.example/stream\" is not a local file");
    EXPECT_TRUE(files.empty());
    for (const char* remote : {"file://server/share/a.flac", "file://", "file://localhost"}) {
        EXPECT_FALSE(host::parse_m3u_playlist(remote, ".", files, error)) << remote;
        EXPECT_EQ(error, "line 1: \"" + std::string(remote) + "\" names no local file");
    }
    // The length 8 is given so that the NUL byte stays in the text; a bare const char* would end
    // the string at it.
    EXPECT_FALSE(host::parse_m3u_playlist(std::string_view("a\0b.flac", 8), ".", files, error));
    EXPECT_EQ(error, "line 1: holds a NUL byte");
    // An escaped line break is a legal character of a Linux file name.
    ASSERT_TRUE(host::parse_m3u_playlist("file:///m/a%0Ab.flac", ".", files, error)) << error;
    EXPECT_EQ(files, std::vector<std::string>{"/m/a\nb.flac"});
    // When only comments and blank lines are left, the message carries no line number.
    EXPECT_FALSE(host::parse_m3u_playlist("#EXTM3U\n\n", ".", files, error));
    EXPECT_EQ(error, "no files in the playlist");
}

// The inputs a fuzzer once found wrong, kept in fuzz/regressions/NAME: (path, bytes).
std::vector<std::pair<std::string, std::string>> fuzz_regressions(const std::string& name) {
    // MORVANE_FUZZ_DIR is a compile-time definition. directory_iterator throws if the directory is
    // missing, and gives its entries in no set order, which is fine because each input is checked
    // on its own.
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const auto& input : std::filesystem::directory_iterator(std::string(MORVANE_FUZZ_DIR) +
                                                                 "/regressions/" + name)) {
        // The file is read in binary so that NUL, CR and other bytes reach the parser unchanged.
        std::ifstream in(input.path(), std::ios::binary);
        inputs.emplace_back(input.path().string(),
                            std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return inputs;
}

// Playlists the fuzzer once found wrong, replayed: each is refused with a reason or gives
// names that hold no NUL byte.
TEST(M3uPlaylist, FuzzRegressionInputs) {
    const auto inputs = fuzz_regressions("m3u");
    // An empty directory would let the loop pass without checking anything, so it is made to fail.
    EXPECT_FALSE(inputs.empty());
    for (const auto& [path, text] : inputs) {
        std::vector<std::string> files;
        std::string error;
        if (host::parse_m3u_playlist(text, "/lists", files, error)) {
            for (const std::string& file : files)
                EXPECT_EQ(file.find('\0'), std::string::npos) << path;
        } else {
            EXPECT_FALSE(error.empty()) << path;
            EXPECT_TRUE(files.empty()) << path;
        }
    }
}

// The expected value is the index of the first argument taken as a file. "-c" and "-q" consume the
// next argument, while "-c2" and "-lm" each count as one argument. Scanning stops at the first
// file, so the later "-D" is not read. After "--", "-x.flac" counts as a file. With a bare "-c" at
// the end, the index is args.size().
TEST(DiscSources, FirstFileArgumentFollowsTheOptionScanner) {
    const struct {
        std::vector<std::string> args;
        std::size_t first;
    } kCases[] = {
        {{"morvane"}, 1},
        {{"morvane", "a.flac", "b.flac"}, 1},
        {{"morvane", "-c", "2", "a.flac"}, 3},
        {{"morvane", "-c2", "-lm", "a.flac", "-D"}, 3},
        {{"morvane", "-L", "--", "-x.flac"}, 3},
        {{"morvane", "-q", "idle.txt"}, 3},
        {{"morvane", "-c"}, 2},  // a missing argument ends the scan
    };
    for (const auto& c : kCases) {
        // The argument count is printed only to tell the failing case apart.
        EXPECT_EQ(host::first_file_argument(c.args), c.first) << c.args.size();
    }
}

// Cue sheets the fuzzer's checks refuse, replayed: each is refused with its line, or gives
// names that hold no NUL byte (a name cut at a NUL when opened names another file).
TEST(CueSheet, FuzzRegressionInputs) {
    const auto inputs = fuzz_regressions("cue");
    EXPECT_FALSE(inputs.empty());
    for (const auto& [path, text] : inputs) {
        std::vector<host::CueFile> files;
        std::string error;
        if (host::parse_cue_sheet(text, "/disc", files, error)) {
            for (const host::CueFile& file : files)
                EXPECT_EQ(file.path.find('\0'), std::string::npos) << path;
        } else {
            // rfind with position 0 checks that the message begins with "line ".
            EXPECT_EQ(error.rfind("line ", 0), 0u) << path;
            EXPECT_TRUE(files.empty()) << path;
        }
    }
    // Named as the playlist reader names it.
    const std::string path =
        std::string(MORVANE_FUZZ_DIR) + "/regressions/cue/nul_in_file_name.cue";
    std::vector<host::DiscFile> disc;
    std::string error;
    // disc_files prefixes the sheet's own path and ": " to the parser's message.
    EXPECT_FALSE(host::disc_files(path, {}, disc, error));
    EXPECT_EQ(error, path + ": line 1: holds a NUL byte");
}

TEST(DiscSources, DirectoriesPlaylistsAndFiles) {
    TempDirectory dir;
    // The directory has several things to skip: a JPEG, a hidden .wav, the playlist itself, and an
    // upper-case .WAV that must still be taken.
    for (const char* name :
         {"album/02 b.flac", "album/01 a.WAV", "album/10 c.ogg", "album/11 d.xm", "album/cover.jpg",
          "album/.hidden.wav", "album/list.m3u", "empty/notes.txt"})
        dir.write(name, "x");
    // This write replaces the "x" written by the loop, giving the playlist two entries in reverse
    // order.
    dir.write("album/list.m3u", "10 c.ogg\n01 a.WAV\n");
    const std::string album = dir.str() + "/album";
    std::vector<host::DiscFile> disc;
    std::string error;
    auto paths = [&]() {
        std::vector<std::string> out;
        for (const host::DiscFile& file : disc)
            out.push_back(file.path.substr(album.size() + 1));
        return out;
    };

    ASSERT_TRUE(host::disc_files(album, {}, disc, error)) << error;
    // A directory gives its audio files sorted by name, and only those.
    EXPECT_EQ(paths(), (std::vector<std::string>{"01 a.WAV", "02 b.flac", "10 c.ogg", "11 d.xm"}));
    ASSERT_TRUE(host::disc_files("", {album + "/list.m3u"}, disc, error)) << error;
    // A playlist argument keeps its own order, and its relative names are joined to the playlist's
    // directory.
    EXPECT_EQ(paths(), (std::vector<std::string>{"10 c.ogg", "01 a.WAV"}));
    ASSERT_TRUE(host::disc_files("", {album + "/10 c.ogg", album + "/02 b.flac"}, disc, error));
    EXPECT_EQ(paths(), (std::vector<std::string>{"10 c.ogg", "02 b.flac"}));
    // With no --cd path and no files, the call succeeds with an empty disc.
    ASSERT_TRUE(host::disc_files("", {}, disc, error));
    EXPECT_TRUE(disc.empty());

    EXPECT_FALSE(host::disc_files(dir.str() + "/empty", {}, disc, error));
    EXPECT_NE(error.find("no audio files in the directory"), std::string::npos) << error;
    // A --cd path together with file arguments is refused before either is read.
    EXPECT_FALSE(host::disc_files(album, {"a.flac"}, disc, error));
    EXPECT_EQ(error, "give the disc either with --cd or as audio files, not both");
    EXPECT_FALSE(host::disc_files(dir.str() + "/missing.cue", {}, disc, error));
    EXPECT_NE(error.find("no such file or directory"), std::string::npos) << error;
    // A directory given among the file arguments is refused.
    EXPECT_FALSE(host::disc_files("", {album, album + "/01 a.WAV"}, disc, error));
}

}  // namespace
