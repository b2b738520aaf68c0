// The packed-screen decoder: every code, the row logic and the bounds of text memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/random.h"
#include "screens/screens.h"

namespace {

constexpr std::uint8_t kUntouched = 0xEE;
constexpr int kGuard = 64;

// Text memory with guard bytes on both sides, pre-filled so that untouched cells show.
struct TextMemory {
    std::array<std::uint8_t, kGuard + kTextBytes + kGuard> bytes;
    TextMemory() { bytes.fill(kUntouched); }
    std::uint8_t* cells() { return bytes.data() + kGuard; }
    std::uint8_t ch(int column, int row) { return cells()[(row * 80 + column) * 2]; }
    std::uint8_t attr(int column, int row) { return cells()[(row * 80 + column) * 2 + 1]; }
    void unpack(const std::vector<std::uint8_t>& data) {
        unpack_screen(data.data(), cells(), static_cast<int>(data.size()));
    }
    bool guards_intact() const {
        for (int i = 0; i < kGuard; ++i) {
            if (bytes[i] != kUntouched || bytes[kGuard + kTextBytes + i] != kUntouched) {
                return false;
            }
        }
        return true;
    }
};

TEST(UnpackScreen, SpaceRunFillsExactlyOneRowAndNextRowDoesNotSkip) {
    TextMemory m;
    m.unpack({0x0E, 0x19, 0x4F, 0x18, 'A'});
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(m.ch(column, 0), ' ');
        EXPECT_EQ(m.attr(column, 0), 0x0E);
    }
    EXPECT_EQ(m.ch(0, 1), 'A');
    EXPECT_EQ(m.ch(1, 1), kUntouched);
    EXPECT_EQ(m.ch(0, 2), kUntouched);
}

TEST(UnpackScreen, NextRowStartsFromTheLineStartNotTheCurrentRow) {
    TextMemory m;
    // 100 cells from (0,0) run into row 1; 18h goes to the row after the line's start.
    m.unpack({0x07, 0x1A, 99, 'x', 0x18, 'y', 0x18, 'z'});
    EXPECT_EQ(m.ch(19, 1), 'x');
    EXPECT_EQ(m.ch(0, 1), 'y');
    EXPECT_EQ(m.ch(0, 2), 'z');
    EXPECT_EQ(m.ch(20, 1), kUntouched);
}

TEST(UnpackScreen, RunAtTheVeryEndIsDrawnCompletely) {
    TextMemory m;
    m.unpack({0x0B, 'a', 0x1A, 0x04, 0xDB});
    EXPECT_EQ(m.ch(0, 0), 'a');
    for (int column = 1; column <= 5; ++column) {
        EXPECT_EQ(m.ch(column, 0), 0xDB);
        EXPECT_EQ(m.attr(column, 0), 0x0B);
    }
    EXPECT_EQ(m.ch(6, 0), kUntouched);
}

TEST(UnpackScreen, RunWhoseOperandsLieBeyondTheLengthIsNotDrawn) {
    for (const auto& data :
         {std::vector<std::uint8_t>{'a', 0x1A, 0x04}, std::vector<std::uint8_t>{'a', 0x1A},
          std::vector<std::uint8_t>{'a', 0x19}}) {
        TextMemory m;
        m.unpack(data);
        EXPECT_EQ(m.ch(0, 0), 'a');
        EXPECT_EQ(m.ch(1, 0), kUntouched);
    }
}

TEST(UnpackScreen, AttributeCodes) {
    struct Case {
        std::vector<std::uint8_t> data;
        std::uint8_t attribute;  // of the last cell written
    };
    const Case cases[] = {
        {{'a'}, 0x00},                                // starts black on black
        {{0x0C, 'a'}, 0x0C},                          // foreground
        {{0x0C, 0x15, 'a'}, 0x5C},                    // background keeps the foreground
        {{0x1B, 'a'}, 0x80},                          // blink on
        {{0x1B, 0x1B, 'a'}, 0x00},                    // blink toggles back
        {{0x1B, 0x14, 0x0E, 'a'}, 0xCE},              // background keeps blink
        {{0x1B, 0x14, 0x0E, 0x12, 'a'}, 0xAE},        // a new background still keeps blink
        {{0x0E, 0x1C, 0x1D, 0x1E, 0x1F, 'a'}, 0x0E},  // 1Ch..1Fh ignored
    };
    for (const Case& c : cases) {
        TextMemory m;
        m.unpack(c.data);
        EXPECT_EQ(m.ch(0, 0), 'a');
        EXPECT_EQ(m.attr(0, 0), c.attribute);
        EXPECT_EQ(m.ch(1, 0), kUntouched);
    }
}

TEST(UnpackScreen, AttributeStartsAtZeroForEveryScreen) {
    TextMemory m;
    m.unpack({0x1B, 0x17, 0x0F, 'a'});
    m.unpack({0x18, 'b'});
    EXPECT_EQ(m.attr(0, 0), 0xFF);
    EXPECT_EQ(m.attr(0, 1), 0x00);
}

TEST(UnpackScreen, DataRunningPastTheScreenIsCut) {
    TextMemory m;
    // 24 row codes reach row 24; a 256-cell run fills it and runs past the end.
    std::vector<std::uint8_t> data(24 + 8, 0x18);
    const std::uint8_t tail[] = {0x09, 0x1A, 0xFF, 'q', 0x18, 'z', 0x19, 0xFF};
    std::copy(std::begin(tail), std::end(tail), data.begin() + 24);
    m.unpack(data);
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(m.ch(column, 24), 'q');
    }
    EXPECT_TRUE(m.guards_intact());

    TextMemory below;
    std::vector<std::uint8_t> rows(40, 0x18);
    rows.push_back('z');
    below.unpack(rows);
    EXPECT_TRUE(below.guards_intact());
}

TEST(UnpackScreen, ArbitraryDataNeverWritesOutsideTextMemory) {
    morvane_srand(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(morvane_rand() % 3000));
        for (auto& byte : data) {
            // Mostly runs and row codes, so the position really gets past the end.
            const int pick = morvane_rand() % 4;
            byte = static_cast<std::uint8_t>(pick == 0 ? 0x18 + morvane_rand() % 8
                                                       : morvane_rand() % 256);
        }
        TextMemory m;
        m.unpack(data);
        ASSERT_TRUE(m.guards_intact()) << "round " << round;
    }
}

TEST(UnpackScreen, EmptyOrNegativeLengthWritesNothing) {
    TextMemory m;
    const std::uint8_t data[] = {'a'};
    unpack_screen(data, m.cells(), 0);
    unpack_screen(data, m.cells(), -5);
    EXPECT_EQ(m.ch(0, 0), kUntouched);
}

}  // namespace
