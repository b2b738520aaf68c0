/*
 * Tests the conversion of code page 437 bytes to UTF-8 and the dump of an 80x25 text screen, whose
 * character bytes sit at even offsets, into UTF-8 text with each row trimmed and blank rows either
 * kept or dropped.
 */
#include "host/display/text_screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pc/video/vga.h"
#include "support/machine_fixture.h"

namespace {

// Byte 0 maps to a space, while other control bytes and 0x7F map to their CP437 symbols.
TEST(TextScreen, Cp437CellsBecomeUtf8) {
    const struct {
        std::uint8_t code;
        const char* utf8;
    } cases[] = {
        {'A', "A"},       {0x00, " "},      {0x01, "\u263A"}, {0x10, "\u25BA"},
        {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0xB0, "\u2591"}, {0xC9, "\u2554"},
        {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFB, "\u221A"}, {0xFE, "\u25A0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::cp437_to_utf8(c.code), c.utf8) << int(c.code);
    }
}

class TextScreenDump : public MachineTest {
  protected:
    // Writes only character bytes, at (row * 80 + column + i) * 2, and leaves the attributes as
    // they were.
    void put(int column, int row, const char* text) {
        std::uint8_t* cells = machine().vga().text_memory();
        for (std::size_t i = 0; i < std::strlen(text); ++i) {
            cells[(row * 80 + column + static_cast<int>(i)) * 2] =
                static_cast<std::uint8_t>(text[i]);
        }
    }
};

TEST_F(TextScreenDump, RowsAreTrimmedAndBlankRowsKeptOrDropped) {
    put(2, 0, "Hello \xC9\xCD\xBB");
    put(79, 3, "\xFB");
    put(0, 24, "end");
    const std::uint8_t* cells = machine().vga().video_memory();
    const std::string screen = host::text_screen_utf8(cells);
    // Trailing blanks are trimmed while leading ones stay (79 spaces before the root sign); blank
    // rows 1, 2 and 4 to 23 appear as empty lines, 2 + 20 newlines in all.
    EXPECT_EQ(screen, "  Hello \u2554\u2550\u2557\n\n\n" + std::string(79, ' ') + "\u221A\n" +
                          std::string(20, '\n') + "end\n");
    // The non-blank variant drops those empty rows.
    EXPECT_EQ(host::text_screen_non_blank_rows(cells),
              "  Hello \u2554\u2550\u2557\n" + std::string(79, ' ') + "\u221A\nend\n");
}

}  // namespace
