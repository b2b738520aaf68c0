/*
 * Checks YuvConverter::convert with the limited-range BT.709 matrix. Output into planes with
 * padded rows must equal output into packed planes byte for byte, with the padding untouched. A
 * picture with no pixels must come out as flat black.
 */
#include "host/recording/yuv_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The encoder's frames have rows longer than the picture (FFmpeg pads them): each size of
// video, through the vector paths (same and twice the width) and the plain one, fills the
// rows as the packed planes have them and leaves every padding byte as it was.
TEST(YuvConverter, PaddedRowsGetThePackedPlanesAndNoByteOfThePadding) {
    host::Picture picture;
    picture.width = 40;
    picture.height = 26;
    std::uint32_t seed = 7;
    for (int i = 0; i < picture.width * picture.height * 3; ++i) {
        seed = seed * 1103515245 + 12345;
        picture.rgb.push_back(static_cast<std::uint8_t>(seed >> 16));
    }
    constexpr std::uint8_t kPadding = 0xA5;
    // Each padded row is 37 bytes longer than its plane is wide. A converter stepping by width
    // instead of stride would misplace every row after the first.
    constexpr int kExtra = 37;
    for (const auto& [width, height] : {std::pair{40, 26}, std::pair{80, 60}, std::pair{64, 48}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        // Chroma planes are half the luma size each way, so 40x26 gives 20x13.
        const int sizes[3][2] = {{width, height}, {width / 2, height / 2}, {width / 2, height / 2}};
        std::vector<std::uint8_t> packed[3], padded[3];
        host::YuvPlanes packed_planes{}, padded_planes{};
        for (int p = 0; p < 3; ++p) {
            packed[p].assign(static_cast<std::size_t>(sizes[p][0] * sizes[p][1]), 0);
            padded[p].assign(static_cast<std::size_t>((sizes[p][0] + kExtra) * sizes[p][1]),
                             kPadding);
            packed_planes.data[p] = packed[p].data();
            packed_planes.stride[p] = sizes[p][0];
            padded_planes.data[p] = padded[p].data();
            padded_planes.stride[p] = sizes[p][0] + kExtra;
        }
        // The packed run, with stride equal to width, is the reference for the padded run.
        host::YuvConverter(host::kLimitedRangeBt709).convert(picture, width, height, packed_planes);
        host::YuvConverter(host::kLimitedRangeBt709).convert(picture, width, height, padded_planes);
        for (int p = 0; p < 3; ++p) {
            const int stride = sizes[p][0] + kExtra;
            for (int y = 0; y < sizes[p][1]; ++y) {
                // x spans the whole stride, so the bytes after each row are checked too and must
                // still hold kPadding.
                for (int x = 0; x < stride; ++x) {
                    const std::uint8_t byte = padded[p][static_cast<std::size_t>(y * stride + x)];
                    if (x < sizes[p][0]) {
                        ASSERT_EQ(byte, packed[p][static_cast<std::size_t>(y * sizes[p][0] + x)])
                            << "plane " << p << " at " << x << "," << y;
                    } else {
                        ASSERT_EQ(byte, kPadding) << "plane " << p << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// A picture without pixels gives the matrix's black and grey chroma.
TEST(YuvConverter, NoPictureIsBlack) {
    // Planes start at 1, neither black nor neutral chroma, so any byte the converter leaves
    // unwritten fails.
    std::vector<std::uint8_t> planes[3] = {std::vector<std::uint8_t>(8 * 4, 1),
                                           std::vector<std::uint8_t>(4 * 2, 1),
                                           std::vector<std::uint8_t>(4 * 2, 1)};
    host::YuvConverter(host::kLimitedRangeBt709)
        .convert(
            host::Picture{}, 8, 4,
            host::YuvPlanes{{planes[0].data(), planes[1].data(), planes[2].data()}, {8, 4, 4}});
    // Limited-range black is luma 16; chroma 128 carries no colour.
    EXPECT_EQ(planes[0], std::vector<std::uint8_t>(8 * 4, 16));
    EXPECT_EQ(planes[1], std::vector<std::uint8_t>(4 * 2, 128));
    EXPECT_EQ(planes[2], std::vector<std::uint8_t>(4 * 2, 128));
}

}  // namespace
