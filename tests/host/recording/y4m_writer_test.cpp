/*
 * Checks the YUV4MPEG2 writer against frames built independently here. Each picture is stretched
 * to the video size with stretch_picture, then converted in fixed point to full-range BT.601 with
 * 4:2:0 chroma. A second test writes through Recording into /dev/full and checks the error message
 * it keeps.
 */
#include "host/recording/y4m_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/recording/recording.h"
#include "support/temp_directory.h"

namespace {

std::uint8_t clamp_byte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The frame the writer must produce: the picture stretched to the video size (nearest
// neighbour), then full-range BT.601, chroma from the average of each 2x2 block.
std::string expected_frame(const host::Picture& picture, int width, int height) {
    // Only the colour conversion is reimplemented here; stretch_picture is reused for the scaling.
    host::Picture scaled;
    host::stretch_picture(picture, width, height, scaled);
    const auto luma_size = static_cast<std::size_t>(width) * height;
    std::string y(luma_size, '\0'), u(luma_size / 4, '\0'), v(luma_size / 4, '\0');
    for (std::size_t i = 0; i < luma_size; ++i) {
        const std::uint8_t* p = &scaled.rgb[static_cast<std::size_t>(i) * 3];
        // Luma weights are scaled by 65536 and sum to it exactly, with 32768 added for rounding.
        // White works out as (255*65536+32768)>>16 = 255.
        y[i] = static_cast<char>(
            clamp_byte((19595 * p[0] + 38470 * p[1] + 7471 * p[2] + 32768) >> 16));
    }
    for (int cy = 0; cy < height / 2; ++cy) {
        for (int cx = 0; cx < width / 2; ++cx) {
            int r = 0, g = 0, b = 0;
            // d walks the 2x2 block: d/2 picks the row and d%2 the column. So r, g and b end as
            // sums over four pixels.
            for (int d = 0; d < 4; ++d) {
                const std::uint8_t* p =
                    &scaled
                         .rgb[(static_cast<std::size_t>(2 * cy + d / 2) * width + 2 * cx + d % 2) *
                              3];
                r += p[0];
                g += p[1];
                b += p[2];
            }
            const auto c = static_cast<std::size_t>(cy * (width / 2) + cx);
            // Each set of chroma weights sums to zero, so any grey lands on 128. The shift of 18
            // is 16 for the fixed point plus 2 that divides the four-pixel sum by 4.
            u[c] =
                static_cast<char>(clamp_byte(((-11059 * r - 21709 * g + 32768 * b) >> 18) + 128));
            v[c] = static_cast<char>(clamp_byte(((32768 * r - 27439 * g - 5329 * b) >> 18) + 128));
        }
    }
    // A Y4M frame is the word FRAME and a newline, then the whole Y plane, then U, then V.
    return "FRAME\n" + y + u + v;
}

// Every mode's picture size, stretched to the video as it is converted, in any colour; the
// video the size of the picture, twice its width, and other sizes.
TEST(Y4mWriter, FramesAreTheStretchedPictureInFullRangeBt601) {
    std::uint32_t seed = 12345;
    for (const auto& [video_width, video_height] : {std::pair{640, 480}, std::pair{800, 600}}) {
        SCOPED_TRACE(testing::Message() << video_width << "x" << video_height);
        TempDirectory dir;
        const std::string path = (dir.path() / "v.y4m").string();
        host::Y4mWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, video_width, video_height, 30, error)) << error;
        // The header gives the size, 30 frames per second, progressive, square pixels and 4:2:0
        // with JPEG chroma siting. The full-range tag matches the conversion above.
        std::string expected = "YUV4MPEG2 W" + std::to_string(video_width) + " H" +
                               std::to_string(video_height) +
                               " F30:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
        for (const auto& [width, height] :
             {std::pair{320, 200}, std::pair{640, 400}, std::pair{640, 350}, std::pair{640, 480}}) {
            host::Picture picture;
            picture.width = width;
            picture.height = height;
            picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
            for (std::uint8_t& byte : picture.rgb) {
                // One seed runs on through every picture and both video sizes, so no two frames
                // share their bytes.
                seed = seed * 1103515245 + 12345;
                byte = static_cast<std::uint8_t>(seed >> 16);
            }
            ASSERT_TRUE(writer.write_frame(picture));
            expected += expected_frame(picture, video_width, video_height);
        }
        ASSERT_TRUE(writer.close());
        EXPECT_EQ(dir.read("v.y4m"), expected);
    }
}

// A full disk: the recording fails, and says where and why.
TEST(Y4mWriter, AFailedWriteSaysWhy) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    TempDirectory directory;
    const std::string path = directory.str() + "/out.y4m";
    // Through the symlink, open succeeds but each write then fails with ENOSPC, as on a full disk.
    std::filesystem::create_symlink("/dev/full", path);
    host::Recording recording;
    std::string error;
    ASSERT_TRUE(
        recording.open(path, 64, 48, 25, host::VideoQuality::good, host::VideoExtras{}, error))
        << error;
    host::Picture picture;
    picture.width = 64;
    picture.height = 48;
    picture.rgb.assign(64 * 48 * 3, 200);
    bool written = true;
    // The loop stops at the first failed frame. A buffered failure may only appear at close, and
    // the && below calls close only when every frame went through.
    for (int frame = 0; frame < 4 && written; ++frame) {
        written = recording.write_frame(picture);
    }
    EXPECT_FALSE(written && recording.close());
    EXPECT_EQ(recording.error(), path + ": " + std::strerror(ENOSPC));
}

}  // namespace
