/*
 * Checks the PNG writer and screenshot naming. Pixels written by write_png are read back through
 * libpng's simplified API. Failed writes must name the path and leave no file behind.
 * screenshot_path must build time-stamped names that step aside from files already there.
 */
#include "host/recording/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace {

TEST(PngWriter, WritesRgbThatLibpngReadsBack) {
    host::Picture picture;
    picture.width = 5;
    picture.height = 3;
    // Each channel follows its own pattern: rising by 17, falling from 255, and alternating 0 and
    // 200. A swapped channel or misplaced row then changes the comparison.
    for (int i = 0; i < 15; ++i) {
        picture.rgb.push_back(static_cast<std::uint8_t>(i * 17));
        picture.rgb.push_back(static_cast<std::uint8_t>(255 - i));
        picture.rgb.push_back(static_cast<std::uint8_t>(i % 2 ? 0 : 200));
    }
    TempDirectory dir;
    const std::string path = (dir.path() / "p.png").string();
    std::string error;
    ASSERT_TRUE(host::write_png(path, picture, error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    // Setting PNG_FORMAT_RGB after the header is read makes libpng deliver packed 8-bit RGB. A row
    // stride of 0 means rows follow with no gap, which is the layout of picture.rgb.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, picture.rgb);
}

TEST(PngWriter, ReportsAnUnwritablePath) {
    host::Picture picture;
    picture.width = picture.height = 1;
    picture.rgb = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(host::write_png("/nonexistent-dir/x.png", picture, error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

// A picture that cannot be written whole (here the file size limit stops it, as a full
// disk would) leaves nothing behind, not half a PNG under its name.
TEST(PngWriter, AFailedWriteLeavesNothingBehind) {
    host::Picture picture;
    picture.width = picture.height = 64;
    std::uint32_t seed = 5;
    // Pseudo-random bytes hardly compress, so 12288 bytes of pixels give a file well over the
    // 2000-byte limit set below.
    for (int i = 0; i < 64 * 64 * 3; ++i) {
        seed = seed * 1103515245 + 12345;
        picture.rgb.push_back(static_cast<std::uint8_t>(seed >> 16));
    }
    TempDirectory dir;
    const std::string path = (dir.path() / "p.png").string();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2000;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool written = host::write_png(path, picture, error);
    // The limit and handler are restored before any check, so the second write below runs
    // unlimited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("p.png"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // And without the limit the same picture is written.
    EXPECT_TRUE(host::write_png(path, picture, error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 2000u);
}

TEST(PngWriter, ScreenshotNamesCarryTheTimeAndNeverOverwrite) {
    TempDirectory directory;
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    // tm_mon counts from zero, so 2 appears as 03 in the name. A tm_isdst of -1 lets mktime decide
    // daylight saving itself.
    moment.tm_mon = 2;
    moment.tm_mday = 4;
    moment.tm_hour = 5;
    moment.tm_min = 6;
    moment.tm_sec = 7;
    moment.tm_isdst = -1;
    const std::time_t when = std::mktime(&moment);
    const std::string first = host::screenshot_path(directory.str(), when);
    EXPECT_EQ(first, (directory.path() / "morvane-20260304-050607.png").string());
    directory.write("morvane-20260304-050607.png", "taken");
    // With the first name taken, the next path gets a -2 suffix instead of overwriting it.
    EXPECT_EQ(host::screenshot_path(directory.str(), when),
              (directory.path() / "morvane-20260304-050607-2.png").string());
}

}  // namespace
