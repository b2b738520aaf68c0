// Text shown on a terminal: controls and broken UTF-8 escaped, everything printable kept.
#include "host/program/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, ControlsAndBrokenUtf8AreEscapedAndTheRestKept) {
    const struct {
        std::string text;
        std::string shown;
    } kCases[] = {
        {"--record=out.mp4", "--record=out.mp4"},
        {"C:\\DIR\\FILE", "C:\\DIR\\FILE"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x99\xaa \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x99\xaa \xf0\x9f\x8e\xb5"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // CSI as a C1 control in UTF-8
        {"\x9b"
         "2J",
         "\\x9b2J"},                                   // CSI as a raw byte
        {"\xc3", "\\xc3"},                             // cut short at the end
        {"\xc3(", "\\xc3("},                           // cut short before ASCII
        {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xc2\xa0", "\xc2\xa0"},                      // U+00A0, the first after the controls
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(host::printable(c.text), c.shown) << c.shown;
    }
}

}  // namespace
