/*
 * Checks the video writer end to end. It opens a 640x480 file at 30 frames a second and feeds it
 * pictures of four sizes filled with pseudo-random colour. The whole file is then compared byte
 * for byte with a header and frames built here independently. expected_frame starts from the same
 * stretch_picture result, so the test pins the colour conversion and the order of the Y, U and V
 * planes rather than the scaling.
 */
#include "host/y4m_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace {

std::uint8_t clamp_byte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The frame the writer must produce: the picture stretched to 640x480 (nearest neighbour),
// then full-range BT.601, chroma from the average of each 2x2 block.
std::string expected_frame(const host::Picture& picture) {
    host::Picture scaled;
    host::stretch_picture(picture, 640, 480, scaled);
    std::string y(640 * 480, '\0'), u(320 * 240, '\0'), v(320 * 240, '\0');
    for (int i = 0; i < 640 * 480; ++i) {
        const std::uint8_t* p = &scaled.rgb[static_cast<std::size_t>(i) * 3];
        // Fixed-point luma. The three weights sum to 65536, so white (255, 255, 255) gives (65536
        // * 255 + 32768) >> 16 = 255, and the added 32768 rounds to the nearest value.
        y[static_cast<std::size_t>(i)] = static_cast<char>(
            clamp_byte((19595 * p[0] + 38470 * p[1] + 7471 * p[2] + 32768) >> 16));
    }
    for (int cy = 0; cy < 240; ++cy) {
        for (int cx = 0; cx < 320; ++cx) {
            int r = 0, g = 0, b = 0;
            for (int d = 0; d < 4; ++d) {
                const std::uint8_t* p =
                    &scaled.rgb[(static_cast<std::size_t>(2 * cy + d / 2) * 640 + 2 * cx + d % 2) *
                                3];
                r += p[0];
                g += p[1];
                b += p[2];
            }
            const auto c = static_cast<std::size_t>(cy * 320 + cx);
            // r, g and b are sums over four pixels. The shift by 18 therefore divides by 4 for the
            // average and by 65536 for the weights, and the result is centred on 128.
            u[c] =
                static_cast<char>(clamp_byte(((-11059 * r - 21709 * g + 32768 * b) >> 18) + 128));
            v[c] = static_cast<char>(clamp_byte(((32768 * r - 27439 * g - 5329 * b) >> 18) + 128));
        }
    }
    return "FRAME\n" + y + u + v;
}

// Every mode's picture size, stretched to the video as it is converted, in any colour.
TEST(Y4mWriter, FramesAreTheStretchedPictureInFullRangeBt601) {
    TempDirectory dir;
    const std::string path = (dir.path() / "v.y4m").string();
    host::Y4mWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 640, 480, 30, error)) << error;
    std::string expected = "YUV4MPEG2 W640 H480 F30:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
    // A fixed seed makes every run feed the same bytes. The upper bits of each step become one
    // colour byte.
    std::uint32_t seed = 12345;
    for (const auto& [width, height] :
         {std::pair{320, 200}, std::pair{640, 400}, std::pair{640, 350}, std::pair{640, 480}}) {
        host::Picture picture;
        picture.width = width;
        picture.height = height;
        picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
        for (std::uint8_t& byte : picture.rgb) {
            seed = seed * 1103515245 + 12345;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
        ASSERT_TRUE(writer.write_frame(picture));
        expected += expected_frame(picture);
    }
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(dir.read("v.y4m"), expected);
}

}  // namespace
