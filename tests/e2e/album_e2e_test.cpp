// End-to-end album renders: chapters in MP4 and MKV with the tracks' titles and the list
// printed for a description; --each-track's files, names and lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_morvane.h"
#include "support/temp_directory.h"

namespace {

// The string ends with a space so that tests can append more options and the track list.
constexpr char kAlbumRender[] =
    "--headless --epoch=5 --no-vesa --from-first-picture --fps=10 --record-size=320x240 ";

// Three tagged tracks of 4 s (the second's title needs transliterating).
void write_album(const std::string& dir) {
    const char* titles[] = {"Alpha", "B\xC3\xA9ta \xE2\x80\x93 Two", "Gamma"};
    for (int i = 0; i < 3; ++i) {
        // The lavfi sine source makes 4 s stereo 44.1 kHz FLAC files, 1.flac to 3.flac, at 300,
        // 500 and 700 Hz, each tagged with a title, an artist and an album.
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(300 + 200 * i) +
            ":sample_rate=44100:duration=4 -ac 2 -metadata 'title=" + titles[i] +
            "' -metadata artist=Band -metadata album=Record '" + dir + "/" + std::to_string(i + 1) +
            ".flac'";
        // A fatal assertion returns only from write_album; the calling test carries on.
        ASSERT_EQ(run_shell(command).exit_code, 0);
    }
}

struct ProbedChapter {
    double start = -1;
    std::string title;
};

// ffprobe prints one "start,title" line per chapter. Lines without a comma are skipped, and a
// title keeps any later commas.
std::vector<ProbedChapter> probe_chapters(const std::string& path) {
    const RunResult result = run_shell(
        "ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of csv=p=0 '" +
        path + "'");
    std::vector<ProbedChapter> chapters;
    std::size_t at = 0;
    while (at < result.output.size()) {
        const std::size_t end = result.output.find('\n', at);
        const std::string line = result.output.substr(at, end - at);
        // When the last line has no newline, find gives npos: substr takes the rest and the loop
        // ends.
        at = end == std::string::npos ? result.output.size() : end + 1;
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos) {
            chapters.push_back({std::atof(line.substr(0, comma).c_str()), line.substr(comma + 1)});
        }
    }
    return chapters;
}

double duration(const std::string& path) {
    const RunResult result =
        run_shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'");
    // atof gives 0 for empty or unreadable output, and that fails the length checks.
    return std::atof(result.output.c_str());
}

TEST(AlbumEndToEnd, ChaptersNameTheTracksWhereTheyBegin) {
    TempDirectory directory;
    const std::string dir = directory.str();
    write_album(dir);
    // The same album is rendered into both containers, and each must carry the chapters.
    for (const char* video : {"album.mp4", "album.mkv"}) {
        const RunResult result = run_morvane(
            dir, std::string(kAlbumRender) + "--record=" + video + " 1.flac 2.flac 3.flac");
        ASSERT_EQ(result.exit_code, 0) << video;
        const std::vector<ProbedChapter> chapters = probe_chapters(dir + "/" + video);
        ASSERT_EQ(chapters.size(), 3u) << video;
        EXPECT_EQ(chapters[0].title, "Alpha");
        EXPECT_EQ(chapters[1].title, "B\xC3\xA9ta \xE2\x80\x93 Two");
        EXPECT_EQ(chapters[2].title, "Gamma");
        EXPECT_DOUBLE_EQ(chapters[0].start, 0.0);
        // The video starts with the disc: the tracks follow 4 s apart.
        EXPECT_NEAR(chapters[1].start, 4.0, 0.1) << video;
        EXPECT_NEAR(chapters[2].start, 8.0, 0.1) << video;
        // The printed list gives each track's start as m:ss and then its title, one per line.
        EXPECT_NE(result.output.find("0:00 Alpha\n0:04 B\xC3\xA9ta \xE2\x80\x93 Two\n0:08 Gamma\n"),
                  std::string::npos)
            << result.output;
    }
}

TEST(AlbumEndToEnd, EachTrackIsAVideoOfItsOwn) {
    TempDirectory directory;
    const std::string dir = directory.str();
    write_album(dir);
    // out/ exists and already holds an unrelated file before the run.
    directory.write("out/notes.txt", "the videos go here");
    const RunResult result =
        run_morvane(dir, std::string(kAlbumRender) +
                             "--each-track --record=out/album.mp4 1.flac 2.flac 3.flac");
    ASSERT_EQ(result.exit_code, 0);
    // Each file name is the two-digit track number, a space and the title, with the extension
    // taken from --record.
    const char* names[] = {"out/01 Alpha.mp4", "out/02 B\xC3\xA9ta \xE2\x80\x93 Two.mp4",
                           "out/03 Gamma.mp4"};
    for (const char* name : names) {
        const std::string path = dir + "/" + name;
        EXPECT_NEAR(duration(path), 4.0, 0.15) << name;
        EXPECT_TRUE(probe_chapters(path).empty()) << name;
    }
    // With --each-track the combined album video is not written.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/album.mp4"));

    // Without a disc there are no tracks to render.
    EXPECT_EQ(run_morvane(dir, std::string(kAlbumRender) + "--each-track --record=x.mp4").exit_code,
              2);
}

}  // namespace
