/*
 * Decodes hand-built and stored PCX files into a 320x200 frame and a 768-byte palette, then checks
 * every byte that must change or must not. pcx_file, pcx_header and pcx_encode build the input,
 * and decode runs it through pcx_decode_stream from memory. The buffers are pre-filled with
 * kUntouched, so any byte the decoder leaves alone shows. The options given to pcx_set_options
 * decide whether pictures are centred and palettes read, and they stay set until reset_pcx, so
 * each fixture sets them in SetUp and clears them in TearDown. PcxFileTest goes through pcx_decode
 * by file name on an emulated machine, where a bad file throws pc::ProgramExit.
 */
#include "images/pcx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/pictures.h"
#include "pc/machine/machine.h"
#include "support/machine_fixture.h"
#include "support/pcx_fixture.h"

namespace {

// Fill value for output buffers before decoding. A byte that still holds it was never written.
constexpr std::uint8_t kUntouched = 0xAA;

// Output buffers pre-filled with kUntouched, plus the decoder's result. at() reads the frame
// row-major, kPictureWidth bytes to a row.
struct Decoded {
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kPictureSize, kUntouched);
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, kUntouched);
    PcxResult result = PcxResult::decoded;
    std::uint8_t at(int column, int row) const { return picture[row * kPictureWidth + column]; }
};

// The vector is taken by value and lives until after fclose, since fmemopen reads straight from
// its bytes.
Decoded decode(std::vector<std::uint8_t> file) {
    Decoded out;
    std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
    out.result = pcx_decode_stream(stream, out.picture.data(), out.palette.data());
    std::fclose(stream);
    return out;
}

// Picture pixel (x, y) of a test pattern.
std::uint8_t pattern(int x, int y) {
    // Wraps modulo 256, so neighbouring pixels differ both across and down.
    return static_cast<std::uint8_t>(x * 7 + y * 13 + 1);
}

// Builds raw rows of bytes_per_line bytes each. Columns from width onward are padding set to 0xEE.
std::vector<std::uint8_t> pattern_rows(int width, int height, int bytes_per_line) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < bytes_per_line; ++x)
            raw.push_back(x < width ? pattern(x, y) : 0xEE);
    }
    return raw;
}

// Colour n has all three components equal to 255 - n, so colour 0 is 255 and colour 255 is 0. Read
// back they become 255 >> 2 = 63 and 0.
std::vector<std::uint8_t> ramp_palette() {
    std::vector<std::uint8_t> palette(768);
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<std::uint8_t>(255 - i / 3);
    return palette;
}

class PcxTest : public ::testing::Test {
  protected:
    // The options -e0 -c are the ones these tests expect to centre pictures and read palettes.
    // Tests that need other options reset them first.
    void SetUp() override {
        reset_pictures();
        reset_pcx();
        pcx_set_options("-e0 -c");
    }
    void TearDown() override { reset_pcx(); }
};

// One expected placement: the header rectangle, then the frame area where the pattern must appear.
// Every other byte must stay kUntouched, except row 199, which is expected to be 0 when
// row_199_cleared is set.
struct Placement {
    const char* name;
    std::uint16_t x_min, y_min, x_max, y_max;
    int left, top;         // where picture pixel (0, 0) lands
    int shown_w, shown_h;  // pixels of the picture that show
    bool row_199_cleared;
};

TEST_F(PcxTest, PlacesPicturesInTheFrame) {
    // Centred offsets are (319 - (width - 1)) / 2 and (199 - (height - 1)) / 2. So 200x100 lands
    // at (60, 50), and 37x23 lands at (141, 88) whatever its Xmin and Ymin. The 320-wide case with
    // Ymin 10 keeps row 10 as its top and shows only the 190 rows that fit, and 640x480 is cut to
    // the frame.
    const Placement cases[] = {
        {"full 320x200", 0, 0, 319, 199, 0, 0, 320, 200, false},
        {"200x100 centred", 0, 0, 199, 99, 60, 50, 200, 100, true},
        {"640x480 top-left", 0, 0, 639, 479, 0, 0, 320, 200, false},
        {"Ymin 10, 200 rows", 0, 10, 319, 209, 0, 10, 320, 190, false},
        {"odd sized 37x23", 5, 7, 41, 29, 141, 88, 37, 23, true},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        PcxLayout layout{.x_min = c.x_min, .y_min = c.y_min, .x_max = c.x_max, .y_max = c.y_max};
        const int width = c.x_max - c.x_min + 1, height = c.y_max - c.y_min + 1;
        const Decoded d = decode(pcx_file(layout, pcx_encode(pattern_rows(width, height, width))));
        ASSERT_EQ(d.result, PcxResult::decoded);
        // Checks every byte of the frame, not only the picture area, so a stray write anywhere
        // fails.
        for (int row = 0; row < kPictureRows; ++row) {
            for (int column = 0; column < kPictureWidth; ++column) {
                const int x = column - c.left, y = row - c.top;
                std::uint8_t expected = kUntouched;
                if (x >= 0 && y >= 0 && x < c.shown_w && y < c.shown_h) {
                    expected = pattern(x, y);
                } else if (row == 199 && c.row_199_cleared) {
                    expected = 0;
                }
                ASSERT_EQ(d.at(column, row), expected) << "column " << column << " row " << row;
            }
        }
    }
}

TEST_F(PcxTest, WithoutCentringPicturesStartAtColumnZeroAndTheirOwnTopRow) {
    // With no options, pictures are not centred and no palette is read. The 10x10 picture keeps
    // column 0 and its Ymin of 20, row 199 is still zeroed, and the appended palette is ignored.
    reset_pcx();
    PcxLayout layout{.x_min = 0, .y_min = 20, .x_max = 9, .y_max = 29};
    const Decoded d =
        decode(pcx_file(layout, pcx_encode(pattern_rows(10, 10, 10)), ramp_palette()));
    EXPECT_EQ(d.at(0, 20), pattern(0, 0));
    EXPECT_EQ(d.at(9, 29), pattern(9, 9));
    EXPECT_EQ(d.at(0, 19), kUntouched);
    EXPECT_EQ(d.at(0, 199), 0);
    EXPECT_EQ(d.palette[0], kUntouched) << "palette reading is off before the options are set";
}

TEST_F(PcxTest, ReadsThePaletteOnlyForVersions2And5WithEightBitPixels) {
    // The version, bits and planes combinations for which the palette is expected to be read, as
    // this table pins them. 8 bits with 0 planes and 4 bits with 2 planes both count as read.
    struct Case {
        std::uint8_t version, bits, planes;
        bool read;
    } cases[] = {{5, 8, 1, true},  {2, 8, 1, true},  {2, 8, 0, true}, {0, 8, 1, false},
                 {3, 8, 1, false}, {5, 1, 4, false}, {5, 4, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " bits " << int(c.bits)
                                        << " planes " << int(c.planes));
        PcxLayout layout{.version = c.version,
                         .bits_per_pixel = c.bits,
                         .x_max = 3,
                         .y_max = 1,
                         .planes = c.planes};
        const Decoded d =
            decode(pcx_file(layout, pcx_encode(pattern_rows(4, 2, 4)), ramp_palette()));
        ASSERT_EQ(d.result, PcxResult::decoded);
        if (c.read) {
            // Palette bytes are stored shifted right by 2. Ramp colour 0 (255) becomes 63, colour
            // 255 becomes 0, and colour 100 (155) becomes 38.
            EXPECT_EQ(d.palette[0], 255 >> 2);
            EXPECT_EQ(d.palette[767], 0);
            EXPECT_EQ(d.palette[3 * 100], (255 - 100) >> 2);
        } else {
            EXPECT_EQ(d.palette[0], kUntouched);
        }
    }
}

TEST_F(PcxTest, PaletteReadingOptions) {
    struct Case {
        const char* options;
        bool read;
    } cases[] = {{"-e0 -c", true}, {"/E12 /C", true}, {"-e255", false},
                 {"-e999", false}, {"-c", false},     {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Each case starts with no options, because options persist between calls.
        reset_pcx();
        pcx_set_options(c.options);
        PcxLayout layout{.x_max = 3, .y_max = 1};
        const Decoded d =
            decode(pcx_file(layout, pcx_encode(pattern_rows(4, 2, 4)), ramp_palette()));
        EXPECT_EQ(d.palette[0] != kUntouched, c.read);
    }
}

TEST_F(PcxTest, PaletteIsKeptWhenTheFileIsTooShortToHoldOne) {
    // With no palette given, the file is too short to hold one, and the palette keeps its prior
    // bytes. The 4x2 picture still lands centred with its first pixel at (158, 99).
    PcxLayout layout{.x_max = 3, .y_max = 1};
    const Decoded d = decode(pcx_file(layout, pcx_encode(pattern_rows(4, 2, 4))));
    EXPECT_EQ(d.palette[0], kUntouched);
    EXPECT_EQ(d.at(158, 99), pattern(0, 0));
}

TEST_F(PcxTest, RunMarkers) {
    // Each body decodes into a 4x1 picture centred at (158, 99). With encoding 1, 0xC3 repeats the
    // next byte three times, while 0xC1 and 0xC0 each give one pixel. With encoding 0 the same
    // bytes are copied raw, and a marker with no byte after it leaves the rest at 0.
    struct Case {
        const char* name;
        std::uint8_t encoding;
        std::vector<std::uint8_t> body;
        std::vector<std::uint8_t> pixels;  // of a one-row picture, 4 wide
    } cases[] = {
        {"0xC1 and 0xC0 each give one pixel",
         1,
         {0xC1, 0x05, 0xC0, 0x05, 0x07, 0x08},
         {5, 5, 7, 8}},
        {"run of three", 1, {0xC3, 0xF0, 0x01}, {0xF0, 0xF0, 0xF0, 1}},
        {"raw bytes above 0xC0", 0, {0xC3, 0xF0, 0x01, 0xFF}, {0xC3, 0xF0, 0x01, 0xFF}},
        {"marker at the end of the file", 1, {0x09, 0xC5}, {9, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_pictures();
        PcxLayout layout{.version = 3, .encoding = c.encoding, .x_max = 3, .y_max = 0};
        const Decoded d = decode(pcx_file(layout, c.body));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.at(158 + x, 99), c.pixels[x]) << "pixel " << x;
    }
}

TEST_F(PcxTest, RunsCrossRowsAndPaddingBytesAreDropped) {
    // 3 pixels wide, 4 bytes per line: a run of 8 covers row 0 with its pad and row 1.
    PcxLayout layout{.x_max = 2, .y_max = 2, .bytes_per_line = 4};
    // 0xC8 0x09 is a run of eight 9s: 3 pixels and a pad byte for row 0, then the same for row 1.
    // The bytes 1, 2 and 3 fill row 2, and its pad byte 4 never reaches the frame. The picture is
    // centred at (158, 98).
    const Decoded d = decode(pcx_file(layout, {0xC8, 0x09, 0x01, 0x02, 0x03, 0x04}));
    const int left = (319 - 2) / 2, top = (199 - 2) / 2;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(d.at(left + x, top + y), 9);
    }
    EXPECT_EQ(d.at(left, top + 2), 1);
    EXPECT_EQ(d.at(left + 2, top + 2), 3);
    EXPECT_EQ(d.at(left + 3, top + 2), kUntouched);
}

TEST_F(PcxTest, MissingPixelsOfAShortFileAreZero) {
    PcxLayout layout{.encoding = 0, .x_max = 9, .y_max = 4};
    // Encoding 0 copies bytes raw. The first 10 fill row 0 and bytes 11 and 12 start row 1. Every
    // pixel after the file ends is 0 up to the picture's last one at (left + 9, top + 4), and the
    // frame beyond that stays untouched.
    const Decoded d = decode(pcx_file(layout, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const int left = (319 - 9) / 2, top = (199 - 4) / 2;
    EXPECT_EQ(d.at(left + 9, top), 10);
    EXPECT_EQ(d.at(left + 1, top + 1), 12);
    EXPECT_EQ(d.at(left + 2, top + 1), 0);
    EXPECT_EQ(d.at(left + 9, top + 4), 0);
    EXPECT_EQ(d.at(left + 10, top + 4), kUntouched);
}

TEST_F(PcxTest, OtherDepthsLeaveTheFrameButClearRow199) {
    // Four one-bit planes are not drawn at all. The whole frame keeps kUntouched except row 199,
    // which is zeroed.
    PcxLayout layout{.bits_per_pixel = 1, .x_max = 9, .y_max = 4, .planes = 4, .bytes_per_line = 2};
    const Decoded d = decode(pcx_file(layout, std::vector<std::uint8_t>(40, 0x11)));
    ASSERT_EQ(d.result, PcxResult::decoded);
    for (int row = 0; row < kPictureRows; ++row) {
        for (int column = 0; column < kPictureWidth; ++column) {
            ASSERT_EQ(d.at(column, row), row == 199 ? 0 : kUntouched);
        }
    }
}

TEST_F(PcxTest, HeadersOfEveryShapeStayInsideTheFrame) {
    // anything checks only the guard bytes, untouched requires the whole frame unchanged, and
    // untouched_but_row_199 additionally allows row 199 to be zeroed.
    enum class Expect { anything, untouched, untouched_but_row_199 };
    struct Case {
        const char* name;
        PcxLayout layout;
        Expect frame;
    } cases[] = {
        {"65535 bytes per line",
         {.x_max = 319, .y_max = 199, .bytes_per_line = 0xFFFF},
         Expect::anything},
        {"Xmax below Xmin", {.x_min = 300, .x_max = 10, .y_max = 9}, Expect::untouched_but_row_199},
        {"Ymax below Ymin", {.y_min = 300, .x_max = 9, .y_max = 10}, Expect::untouched},
        {"huge Ymax", {.x_max = 639, .y_max = 0xFFFF}, Expect::anything},
        {"Ymin past the frame", {.y_min = 250, .x_max = 319, .y_max = 500}, Expect::untouched},
        {"everything maximal",
         {.x_min = 0xFFFF,
          .y_min = 0xFFFF,
          .x_max = 0xFFFF,
          .y_max = 0xFFFF,
          .bytes_per_line = 0xFFFF},
         Expect::anything},
        {"far right",
         {.x_min = 0, .x_max = 100, .y_max = 0, .bytes_per_line = 0xFFFF},
         Expect::anything},
    };
    // Every fifth body byte is 0xFF, a run marker under encoding 1, so the body mixes long runs
    // with raw bytes.
    std::vector<std::uint8_t> body;
    for (int i = 0; i < 3000; ++i)
        body.push_back(static_cast<std::uint8_t>(i % 5 == 0 ? 0xFF : i));
    // Eight guard bytes sit on each side of the frame, and each must keep kUntouched whatever the
    // header says.
    constexpr int kGuard = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guard bytes before and after the frame show a write outside it.
        std::vector<std::uint8_t> frame(kGuard + kPictureSize + kGuard, kUntouched);
        std::vector<std::uint8_t> palette(768);
        std::vector<std::uint8_t> file = pcx_file(c.layout, body);
        std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
        // The decoder gets a pointer past the front guards, so only kPictureSize bytes belong to
        // the frame it was given.
        ASSERT_EQ(pcx_decode_stream(stream, frame.data() + kGuard, palette.data()),
                  PcxResult::decoded);
        std::fclose(stream);
        for (int i = 0; i < kGuard; ++i) {
            EXPECT_EQ(frame[i], kUntouched);
            EXPECT_EQ(frame[kGuard + kPictureSize + i], kUntouched);
        }
        if (c.frame == Expect::anything)
            continue;
        for (int i = 0; i < kPictureSize; ++i) {
            const bool row_199 = i / kPictureWidth == 199;
            const std::uint8_t expected =
                row_199 && c.frame == Expect::untouched_but_row_199 ? 0 : kUntouched;
            ASSERT_EQ(frame[kGuard + i], expected) << "offset " << i;
        }
    }
    // Zero bytes per line: rows are passed over with nothing written.
    std::vector<std::uint8_t> file = pcx_header(PcxLayout{.x_max = 99, .y_max = 9});
    // Offsets 66 and 67 hold the little-endian bytes-per-line field of the 128-byte PCX header,
    // zeroed here after the header is built. Afterwards the picture area stays untouched while row
    // 199 is still cleared.
    file[66] = file[67] = 0;
    file.insert(file.end(), body.begin(), body.end());
    const Decoded d = decode(file);
    EXPECT_EQ(d.at(160, 99), kUntouched);
    EXPECT_EQ(d.at(160, 199), 0);
}

TEST_F(PcxTest, RefusesHeadersItCannotDecode) {
    struct Case {
        const char* name;
        PcxLayout layout;
    } cases[] = {
        {"manufacturer", {.manufacturer = 0x0B}},
        {"version 1", {.version = 1}},
        {"version 4", {.version = 4}},
        {"encoding 2", {.encoding = 2}},
        {"5 planes", {.planes = 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each header breaks one rule: a manufacturer byte other than 0x0A, version 1 or 4,
        // encoding 2, or five planes.
        EXPECT_EQ(decode(pcx_file(c.layout, {1, 2, 3})).result, PcxResult::illegal_header);
    }
    // 127 bytes is one short of the 128-byte header, so the result is too_short even though the
    // first byte is the expected manufacturer.
    EXPECT_EQ(decode(std::vector<std::uint8_t>(127, 0x0A)).result, PcxResult::too_short);
}

// Files written by ImageMagick decode to the colours of their source pictures.
TEST_F(PcxTest, DecodesFilesOfAnIndependentEncoder) {
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"stripes", 37, 23}, {"blocks", 100, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each sample has a .pcx file and a .ppm file of the same picture in the test data
        // directory.
        const std::string base = std::string(MORVANE_TEST_DATA) + "/pcx/" + c.name;
        std::ifstream pcx(base + ".pcx", std::ios::binary);
        std::ifstream ppm(base + ".ppm", std::ios::binary);
        ASSERT_TRUE(pcx && ppm);
        const Decoded d =
            decode(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(pcx), {}));
        std::string magic;
        int width = 0, height = 0, maximum = 0;
        // Reads the binary PPM header: magic, width, height and maximum. get() then skips the
        // single whitespace byte before the raster.
        ppm >> magic >> width >> height >> maximum;
        ppm.get();
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        std::vector<std::uint8_t> rgb(std::istreambuf_iterator<char>(ppm), {});
        ASSERT_EQ(rgb.size(), std::size_t(width * height * 3));
        const int left = (319 - (width - 1)) / 2, top = (199 - (height - 1)) / 2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t index = d.at(left + x, top + y);
                for (int k = 0; k < 3; ++k) {
                    // Decoded palettes hold six-bit values, so each 8-bit source component is
                    // compared after shifting it right by 2.
                    ASSERT_EQ(d.palette[index * 3 + k], rgb[(y * width + x) * 3 + k] >> 2)
                        << "x " << x << " y " << y << " component " << k;
                }
            }
        }
        // The pixel left of the first row and the pixel right of the last row must stay untouched,
        // which catches a picture that is shifted or too wide.
        EXPECT_EQ(d.at(left - 1, top), kUntouched);
        EXPECT_EQ(d.at(left + width, top + height - 1), kUntouched);
    }
}

class PcxFileTest : public MachineTest {
  protected:
    // The machine is rebuilt with the scratch directory as its current directory, so pcx_decode
    // finds files by bare name.
    void SetUp() override {
        MachineTest::SetUp();
        pc::MachineConfig config;
        config.current_directory = scratch.path().string();
        rebuild(config);
        reset_pcx();
        pcx_set_options("-e0 -c");
    }
    void TearDown() override {
        reset_pcx();
        MachineTest::TearDown();
    }
    ScratchDirectory scratch;
};

TEST_F(PcxFileTest, BadFilesEndTheRunWithCode1) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"short.pcx", std::vector<std::uint8_t>(127, 0x0A), "PCX file too short"},
        {"bad.pcx", pcx_file(PcxLayout{.version = 4}, {1}), "Illegal PCX header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.write(c.name, c.bytes);
        std::vector<std::uint8_t> picture(kPictureSize), palette(768);
        // pcx_decode is expected to end the run by throwing pc::ProgramExit. Reaching the FAIL
        // line means it returned instead.
        try {
            pcx_decode(c.name, picture.data(), palette.data());
            FAIL() << "no exit";
        } catch (const pc::ProgramExit& exit) {
            EXPECT_EQ(exit.code, 1);
        }
        // The error text is expected at the start of text row 23.
        EXPECT_EQ(text_row(23).substr(0, std::string(c.message).size()), c.message);
    }
}

TEST_F(PcxFileTest, MissingFileChangesNothingAndNamesIgnoreCase) {
    std::vector<std::uint8_t> picture(kPictureSize, kUntouched), palette(768, kUntouched);
    // A missing file is not an error: both buffers stay exactly as they were and nothing throws.
    pcx_decode("absent.pcx", picture.data(), palette.data());
    EXPECT_EQ(picture, std::vector<std::uint8_t>(kPictureSize, kUntouched));
    EXPECT_EQ(palette, std::vector<std::uint8_t>(768, kUntouched));

    // Written as Small.PCX and requested as SMALL.pcx. The 2x1 picture lands centred at (159, 99),
    // and ramp colour 0 reads back as 63.
    scratch.write("Small.PCX", pcx_file(PcxLayout{.x_max = 1, .y_max = 0}, {3, 4}, ramp_palette()));
    pcx_decode("SMALL.pcx", picture.data(), palette.data());
    EXPECT_EQ(picture[99 * 320 + 159], 3);
    EXPECT_EQ(palette[0], 63);
}

}  // namespace
