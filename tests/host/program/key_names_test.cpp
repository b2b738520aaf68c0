/*
 * Tests three parsers: key_for_name turns a key name into a 16-bit keyboard code, parse_key_script
 * turns "T:key,T:key" text into ScriptedKey entries ordered by time, and parse_seconds reads
 * decimal seconds into exact nanoseconds. Letter keys keep their case ("w" and "W" give different
 * codes), while named keys such as esc do not.
 */
#include "host/program/key_names.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyNames, NamesGiveTheKeyboardBiosCodes) {
    const struct {
        const char* name;
        std::uint16_t code;
    } cases[] = {
        {"w", 0x1177},         {"W", 0x1157},        {"1", 0x0231},         {"!", 0x0221},
        {"<", 0x333C},         {",", 0x332C},        {"comma", 0x332C},     {"?", 0x353F},
        {"esc", 0x011B},       {"ESC", 0x011B},      {"enter", 0x1C0D},     {"space", 0x3920},
        {" ", 0x3920},         {"tab", 0x0F09},      {"backspace", 0x0E08}, {"up", 0x4800},
        {"down", 0x5000},      {"left", 0x4B00},     {"right", 0x4D00},     {"f1", 0x3B00},
        {"f10", 0x4400},       {"shift+f1", 0x5400}, {"ctrl+f1", 0x5E00},   {"alt+f1", 0x6800},
        {"f11", 0x8500},       {"alt+c", 0x2E00},    {"alt+y", 0x1500},     {"alt+z", 0x2C00},
        {"alt+1", 0x7800},     {"alt+0", 0x8100},    {"ctrl+a", 0x1E01},    {"shift+a", 0x1E41},
        {"shift+tab", 0x0F00},
    };
    for (const auto& c : cases) {
        const auto code = host::key_for_name(c.name);
        ASSERT_TRUE(code.has_value()) << c.name;
        EXPECT_EQ(*code, c.code) << c.name;
    }
    // Refused names include empty text, function keys outside f1 to f12, a bare modifier,
    // modifiers on keys that take none here (alt+esc, shift+1) and non-ASCII text.
    for (const char* bad : {"", "f0", "f13", "alt+", "alt+esc", "shift+1", "nokey", "é"}) {
        EXPECT_FALSE(host::key_for_name(bad).has_value()) << bad;
    }
}

TEST(KeyNames, ScriptKeepsTimeOrderAndAcceptsCommaAndColonKeys) {
    std::vector<host::ScriptedKey> keys;
    std::string error;
    // The script is given out of order and must come back sorted by time. "10:," and "11::" have
    // to be read as the keys "," and ":", so the character after the time's colon is taken as the
    // key even when it is also a separator.
    ASSERT_TRUE(host::parse_key_script("3:alt+c,1.5:w,9.5:!,10:,,11::,.25:<", keys, error))
        << error;
    ASSERT_EQ(keys.size(), 6u);
    // ".25" sorts first at 250'000'000 ns, and "3:alt+c" sorts third at 3'000'000'000 ns.
    const std::pair<pc::Nanoseconds, std::uint16_t> expected[] = {
        {250'000'000, 0x333C},   {1'500'000'000, 0x1177},  {3'000'000'000, 0x2E00},
        {9'500'000'000, 0x0221}, {10'000'000'000, 0x332C}, {11'000'000'000, 0x273A}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].time, expected[i].first) << i;
        EXPECT_EQ(keys[i].code, expected[i].second) << i;
    }
}

// Up to nine decimal places are read exactly, "0.000000001" being 1 ns, and a tenth place is
// refused rather than rounded. Signs, exponents, a lone dot and a second dot are refused too.
TEST(KeyNames, SecondsAreReadExactly) {
    EXPECT_EQ(host::parse_seconds("0.1"), pc::Nanoseconds{100'000'000});
    EXPECT_EQ(host::parse_seconds("12"), pc::Nanoseconds{12'000'000'000});
    EXPECT_EQ(host::parse_seconds(".5"), pc::Nanoseconds{500'000'000});
    EXPECT_EQ(host::parse_seconds("2."), pc::Nanoseconds{2'000'000'000});
    EXPECT_EQ(host::parse_seconds("0.000000001"), pc::Nanoseconds{1});
    for (const char* bad : {"", ".", "-1", "1e3", "1.2.3", "0.0000000001", "abc"}) {
        EXPECT_FALSE(host::parse_seconds(bad).has_value()) << bad;
    }
}

}  // namespace
