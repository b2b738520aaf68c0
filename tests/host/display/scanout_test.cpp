/*
 * Tests the scan-out renderer and the stretch helpers against a VGA that is driven through its
 * ports on the fixture's machine. The cases cover mode 13h colours and the PEL mask, VBE lines
 * placed by display start and pitch, direct stretched drawing checked against a native render plus
 * stretch, text cells drawn with font, attributes, blink and cursor, and nearest-neighbour
 * stretching. Each test sets the mode and memory first, then renders into a Picture or a pixel
 * buffer and reads pixels back.
 */
#include "host/display/scanout.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/font_8x14.h"
#include "pc/video/vga.h"
#include "support/machine_fixture.h"

namespace {

class Scanout : public MachineTest {
  protected:
    // Writes the index to 0x3C8 and then red, green and blue to 0x3C9, in the order the VGA DAC
    // takes an entry's three components.
    void set_dac(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        pc::Vga& vga = machine().vga();
        vga.write(0x3C8, index);
        vga.write(0x3C9, r);
        vga.write(0x3C9, g);
        vga.write(0x3C9, b);
    }
    // Address of pixel (x, y) in a packed RGB picture whose rows are width * 3 bytes with no
    // padding; for (319, 199) at 320 wide that is byte (199 * 320 + 319) * 3.
    const std::uint8_t* pixel(const host::Picture& p, int x, int y) {
        return &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
    }
};

TEST_F(Scanout, Mode13hScalesTheDacAndAppliesThePelMask) {
    pc::Vga& vga = machine().vga();
    vga.set_mode(0x13);
    // The 6-bit components scale to 8 bits by the same rule the existing note shows: 63 gives 252
    // + 3 = 255.
    set_dac(5, 63, 0, 32);
    // Entry 4 is where index 5 lands under the mask; 1, 2, 3 scale to 4, 8, 12 because their top
    // bits are zero.
    set_dac(4, 1, 2, 3);
    // The last pixel of the 320x200 screen, offset 63999.
    vga.video_memory()[199 * 320 + 319] = 5;
    host::Picture picture;
    host::render_scanout(vga, nullptr, 0, picture);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    const std::uint8_t* p = pixel(picture, 319, 199);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 130);    // 32 -> 128 + 2: the top bits fill the low ones
    vga.write(0x3C6, 0xFE);  // index 5 shows entry 4
    host::render_scanout(vga, nullptr, 0, picture);
    p = pixel(picture, 319, 199);
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[1], 8);
    EXPECT_EQ(p[2], 12);
}

TEST_F(Scanout, VbeLinesStartAtDisplayStartPlusLinePitch) {
    pc::Vga& vga = machine().vga();
    if (!vga.set_vbe_mode(0x100)) {
        GTEST_SKIP() << "no VBE mode 100h";
    }
    ASSERT_TRUE(vga.set_scan_line_pixels(800));
    set_dac(9, 63, 63, 63);
    const std::uint32_t pitch = vga.bytes_per_scan_line();
    // Displayed line 300 beyond the first 64 KiB window.
    vga.video_memory()[vga.display_start() + 300 * pitch + 10] = 9;
    host::Picture picture;
    host::render_scanout(vga, nullptr, 0, picture);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    EXPECT_EQ(pixel(picture, 10, 300)[0], 255);
    EXPECT_EQ(pixel(picture, 11, 300)[0], 0);
}

// The window draws graphics modes straight at its size: the same picture as drawing at
// the mode's size and stretching, including long VBE lines that wrap round video memory.
// Sizes it cannot draw directly are refused with nothing written.
TEST_F(Scanout, StretchedGraphicsMatchTheStretchedScanOut) {
    pc::Vga& vga = machine().vga();
    const host::PixelLayout layout;
    // Mode 13h is always tested; VBE 100h only when both the mode and an 800-pixel scan line are
    // accepted.
    for (const int mode : {0x13, 0x100}) {
        if (mode == 0x13) {
            vga.set_mode(0x13);
        } else if (!vga.set_vbe_mode(0x100) || !vga.set_scan_line_pixels(800)) {
            continue;
        }
        // Gives all 256 DAC entries colours built from the index, so most indices render
        // differently.
        for (int i = 0; i < 256; ++i) {
            set_dac(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 64),
                    static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>(63 - i % 64));
        }
        // Fills the whole of video memory, so lines that wrap past its end still read defined
        // bytes.
        std::uint32_t seed = 7;
        for (std::uint32_t i = 0; i < pc::Vga::kVideoMemorySize; ++i) {
            seed = seed * 1103515245u + 12345u;
            vga.video_memory()[i] = static_cast<std::uint8_t>(seed >> 16);
        }
        int width = 0, height = 0;
        host::scanout_size(vga, width, height);
        std::vector<std::uint32_t> native(static_cast<std::size_t>(width * height));
        // The reference: the mode drawn at its own size with a pitch of exactly its width.
        host::render_scanout(vga, nullptr, 0, layout, native.data(),
                             static_cast<std::size_t>(width));
        struct Size {
            int width, height;
            bool drawn;
        };
        // Each size carries whether direct drawing is expected: 640x480 and 1280x960 always,
        // 1920x1440 only in the VBE mode, 800x600 never, 640x240 only in mode 13h.
        for (const Size size :
             {Size{640, 480, true}, Size{1280, 960, true}, Size{1920, 1440, mode == 0x100},
              Size{800, 600, false}, Size{640, 240, mode == 0x13}}) {
            // Eight spare pixels per row and a fill of 1 let the comparison at the end show that
            // padding stays untouched and that a refused size writes nothing, since stretched then
            // stays all 1s too.
            const std::size_t pitch = static_cast<std::size_t>(size.width) + 8;
            std::vector<std::uint32_t> direct(pitch * static_cast<std::size_t>(size.height), 1);
            std::vector<std::uint32_t> stretched = direct;
            const bool drawn = host::render_scanout_stretched(vga, layout, direct.data(), pitch,
                                                              size.width, size.height);
            ASSERT_EQ(drawn, size.drawn) << mode << " at " << size.width << "x" << size.height;
            if (drawn) {
                host::stretch_pixels(native.data(), width, height, static_cast<std::size_t>(width),
                                     stretched.data(), size.width, size.height, pitch);
            }
            EXPECT_TRUE(direct == stretched) << mode << " at " << size.width << "x" << size.height;
        }
    }
}

TEST_F(Scanout, TextCellsUseTheFontAttributesBlinkAndCursor) {
    pc::Vga& vga = machine().vga();
    vga.set_mode(0x03);
    std::uint8_t* cells = vga.text_memory();
    // Cells are character, attribute byte pairs; attribute 0x1F is background 1 with foreground F,
    // and in 0x8E bit 7 is the blink bit with foreground E on background 0.
    cells[0] = 0xDB;  // full block, white on blue
    cells[1] = 0x1F;
    cells[2] = 'A';
    cells[3] = 0x8E;  // blinking yellow on black
    // Column 5, row 2, as the pixel checks below at x = 5 * 8 and y = 2 * 14 show.
    vga.set_cursor(5, 2);
    host::Picture picture;
    host::render_scanout(vga, nullptr, 0, picture);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 350);
    EXPECT_EQ(pixel(picture, 3, 7)[2], 255);  // white foreground
    // Counts pixels of cell 1 (x 8 to 15) with non-zero red; yellow has red and the black
    // background has none, so the count must equal the set bits of the 'A' glyph.
    int lit = 0;
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 8; ++x) {
            lit += pixel(picture, 8 + x, y)[0] != 0 ? 1 : 0;
        }
    }
    int glyph_bits = 0;
    for (int y = 0; y < 14; ++y) {
        glyph_bits += __builtin_popcount(font_8x14['A'][y]);
    }
    EXPECT_EQ(lit, glyph_bits);
    // Cursor: rows 11 and 12 of its cell in the cell's foreground colour.
    EXPECT_NE(pixel(picture, 5 * 8 + 3, 2 * 14 + 11)[0], 0);
    EXPECT_EQ(pixel(picture, 5 * 8 + 3, 2 * 14 + 10)[0], 0);

    // Half a blink period later the blinking character is gone; the cursor too.
    const pc::Nanoseconds later = pc::kSecond * 16 / 70 + 1'000'000;
    EXPECT_FALSE(host::blink_phase(later).characters_on);
    host::render_scanout(vga, nullptr, later, picture);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Every pixel of cell 1 reads red 0 once the blinking character is hidden over its
            // black background.
            ASSERT_EQ(pixel(picture, 8 + x, y)[0], 0);
        }
    }
}

// A 2x2 picture stretched to 640x480 must keep each source corner in the matching output corner;
// offset 639 * 3 is the top-right pixel.
TEST(Stretch, NearestNeighbourKeepsCornersAndSize) {
    host::Picture in;
    in.width = 2;
    in.height = 2;
    in.rgb = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
    host::Picture out;
    host::stretch_picture(in, 640, 480, out);
    ASSERT_EQ(out.rgb.size(), 640u * 480u * 3u);
    EXPECT_EQ(out.rgb[0], 10);
    EXPECT_EQ(out.rgb[(639) * 3], 20);
    EXPECT_EQ(out.rgb[(479 * 640) * 3], 30);
    EXPECT_EQ(out.rgb[(479 * 640 + 639) * 3], 40);
}

// The window's own stretch into a surface with wider rows: every output pixel is the
// nearest source pixel, padding beyond the box is left alone, for shrinking, growing and
// uneven factors.
TEST(Stretch, PixelsIntoASurfaceMatchNearestNeighbour) {
    struct Case {
        int in_width, in_height, out_width, out_height;
    };
    for (const Case c :
         {Case{320, 200, 640, 480}, Case{320, 200, 1280, 960}, Case{640, 400, 640, 480},
          Case{640, 350, 800, 600}, Case{640, 400, 320, 240}, Case{3, 2, 7, 5}, Case{3, 2, 6, 5}}) {
        // Input rows get 3 spare pixels and output rows 5, so the test fails if either stride is
        // ignored.
        const std::size_t in_pitch = static_cast<std::size_t>(c.in_width) + 3;
        std::vector<std::uint32_t> in(in_pitch * static_cast<std::size_t>(c.in_height));
        for (std::size_t i = 0; i < in.size(); ++i) {
            in[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
        const std::size_t out_pitch = static_cast<std::size_t>(c.out_width) + 5;
        constexpr std::uint32_t kPadding = 0xDEADBEEF;
        std::vector<std::uint32_t> out(out_pitch * static_cast<std::size_t>(c.out_height),
                                       kPadding);
        host::stretch_pixels(in.data(), c.in_width, c.in_height, in_pitch, out.data(), c.out_width,
                             c.out_height, out_pitch);
        int wrong = 0;
        for (int y = 0; y < c.out_height; ++y) {
            for (std::size_t x = 0; x < out_pitch; ++x) {
                // The expected source is row y * in_height / out_height and column x * in_width /
                // out_width, both with integer division; for 3 to 7 wide, x = 6 reads column 18 /
                // 7 = 2, and for 3 to 6, x = 5 reads 15 / 6 = 2.
                const std::uint32_t expected =
                    x < static_cast<std::size_t>(c.out_width)
                        ? in[static_cast<std::size_t>(y * c.in_height / c.out_height) * in_pitch +
                             x * static_cast<std::size_t>(c.in_width) / c.out_width]
                        : kPadding;
                wrong += out[static_cast<std::size_t>(y) * out_pitch + x] != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << c.in_width << "x" << c.in_height << " to " << c.out_width << "x"
                            << c.out_height;
    }
}

}  // namespace
