/*
 * Tests read_palette_file, which turns up to 256 text lines of three numbers each into 768 colour
 * bytes. The helpers feed a string through a C stream and return the reader's result together with
 * the filled bytes. The cases cover scaling, wrap-around, padding of short files, the line limit
 * and rejected input.
 */
#include "palette/palette_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Read {
    bool good;
    std::vector<std::uint8_t> slot;
    // Colour i is bytes 3i, 3i+1 and 3i+2 of slot, one byte per channel.
    std::array<int, 3> colour(int i) const {
        return {slot[i * 3], slot[i * 3 + 1], slot[i * 3 + 2]};
    }
};

Read read_text(std::string text) {
    // The bytes start as 0x77 so that any byte the reader leaves untouched shows up; the
    // empty-file case expects zeros, so the reader must write all 768.
    Read out{false, std::vector<std::uint8_t>(768, 0x77)};
    // fmemopen reads straight from text's buffer, so text must outlive the stream; as a by-value
    // parameter it lasts past the fclose.
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (text.empty())
        file = std::tmpfile();  // fmemopen refuses a size of 0
    out.good = read_palette_file(file, out.slot.data());
    std::fclose(file);
    return out;
}

std::string repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

TEST(PaletteFileTest, ColoursFromLines) {
    const Read white = read_text(repeat("255 255 255\n", 256));
    ASSERT_TRUE(white.good);
    // A channel of 255 becomes 63 because each number is divided by 4.
    EXPECT_EQ(white.slot, std::vector<std::uint8_t>(768, 63));

    // Each expected channel is the number taken modulo 2^32, divided by 4, then taken modulo 64:
    // 256 gives 64, then 0; 1027 gives 256, then 0; -4 wraps to 4294967292, giving 63.
    struct Case {
        const char* line;
        std::array<int, 3> colour;
    } cases[] = {
        {"256 0 0", {0, 0, 0}},
        {"4 8 252", {1, 2, 63}},
        {"  7\t11   255  junk", {1, 2, 63}},
        {"1023 1024 1027\r", {63, 0, 0}},
        {"-4 +8 4294967295", {63, 2, 63}},
        {"99999999999 0 0", {(99999999999 % 4294967296) / 4 % 64, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Read r = read_text(std::string(c.line) + "\n");
        ASSERT_TRUE(r.good);
        EXPECT_EQ(r.colour(0), c.colour);
    }
}

TEST(PaletteFileTest, ShortFilesRepeatTheirLastColour) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += std::to_string(i * 4) + " 0 " + std::to_string(i * 8) + "\n";
    const Read ten = read_text(text);
    ASSERT_TRUE(ten.good);
    EXPECT_EQ(ten.colour(3), (std::array<int, 3>{3, 0, 6}));
    for (int i = 9; i < 256; ++i)
        ASSERT_EQ(ten.colour(i), (std::array<int, 3>{9, 0, 18})) << i;

    const Read empty = read_text("");
    ASSERT_TRUE(empty.good);
    EXPECT_EQ(empty.slot, std::vector<std::uint8_t>(768, 0));

    const Read unterminated = read_text("40 40 40");
    ASSERT_TRUE(unterminated.good);
    EXPECT_EQ(unterminated.colour(255), (std::array<int, 3>{10, 10, 10}));

    // The Ctrl-Z byte ends the input, so the text after it is never parsed as a bad line.
    const Read ctrl_z = read_text("40 40 40\r\n\x1A garbage\n");
    ASSERT_TRUE(ctrl_z.good) << "Ctrl-Z ends a DOS text file";
    EXPECT_EQ(ctrl_z.colour(1), (std::array<int, 3>{10, 10, 10}));
}

TEST(PaletteFileTest, OnlyTheFirst256LinesAreRead) {
    const Read r = read_text(repeat("4 4 4\n", 256) + "not a colour\n");
    ASSERT_TRUE(r.good);
    EXPECT_EQ(r.colour(255), (std::array<int, 3>{1, 1, 1}));
}

TEST(PaletteFileTest, LinesWithoutThreeNumbersMakeTheFileBad) {
    for (const char* text : {"1 2\n", "1,2,3\n", "\n", "4 4 4\n\n", "x 1 2 3\n", "1 2 three\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read_text(text).good);
    }
}

TEST(PaletteFileTest, LongLinesAreScannedInTheirFirst99Characters) {
    EXPECT_TRUE(read_text("4 8 12" + std::string(200, ' ') + "x\n4 8 12\n").good);
    EXPECT_FALSE(read_text(std::string(97, ' ') + "4 8 12\n").good);
}

}  // namespace
