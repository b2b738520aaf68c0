// The waves: what each draws from known blocks, the wrap and clamp rules of the line
// primitives, the positions kept between frames, and that no sample value leads outside
// the picture or the colour tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "config/settings.h"
#include "core/tables.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/vector_level.h"
#include "effects/waves.h"
#include "palette/colour_tables.h"
#include "support/waves_fixture.h"

using waves_test::changed_columns;
using waves_test::fill_block;
using waves_test::set_frame;

namespace {

constexpr std::uint8_t kBackground = 1;  // no colour table 9 entry is 1

class WavesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_settings();
        reset_pictures();
        reset_effect_tables();
        reset_audio();
        reset_waves();
        build_colour_tables();
        build_sine_table();
        std::memset(work_picture, kBackground, kPictureSize);
        settings.palette_table = 9;  // colour(i) = 255 - |128 - i|
    }
    static void run(int index) { wave_table[index].run(); }
    static std::uint8_t pixel(int x, int y) { return work_picture[y * kPictureWidth + x]; }
    static std::vector<int> range(int first, int last) {
        std::vector<int> v(last - first + 1);
        std::iota(v.begin(), v.end(), first);
        return v;
    }
    // `columns` with `x` added, in ascending order.
    static std::vector<int> with(std::vector<int> columns, int x) {
        columns.insert(std::upper_bound(columns.begin(), columns.end(), x), x);
        return columns;
    }
};

TEST_F(WavesTest, TableHoldsTheTwentyFourWavesInOrder) {
    const char* names[] = {"Dot HS",     "Dot HL",     "Line VW", "Spike S",   "Spike L",
                           "Line HS",    "Line HL",    "Dot VL",  "Spike",     "Walking",
                           "Falling",    "Lissa",      "Line VS", "Line VL",   "Line X",
                           "Lightning1", "Lightning2", "Dot VS",  "FireFlies", "Rook",
                           "Dot VS",     "Zippy 1",    "Zippy 2", "Quil Test"};
    ASSERT_EQ(wave_count(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_STREQ(wave_table[i].name, names[i]) << i;
        EXPECT_EQ(wave_table[i].enabled, 255) << i;
    }
    EXPECT_EQ(wave_table[24].run, nullptr);
    EXPECT_STREQ(wave_table[24].name, "<BAD>");
}

// A silent block through every wave: exactly the pixels each one must touch.
TEST_F(WavesTest, SilentBlockDrawsTheRestingPictureOfEveryWave) {
    using Where = std::function<bool(int x, int y)>;
    const struct {
        int wave;
        Where lit;
    } cases[] = {
        {0, [](int, int y) { return y == 148; }},
        {1, [](int, int y) { return y == 116; }},
        {2, [](int x, int y) { return y < 200 && (x == 128 || x == 192); }},
        {3, [](int, int) { return false; }},
        {4, [](int, int) { return false; }},
        {5, [](int, int y) { return y == 168; }},
        {6, [](int, int y) { return y == 136; }},
        {7, [](int x, int y) { return y < 200 && (x == 96 || x == 224); }},
        {8, [](int, int y) { return y == 200; }},
        {9, [](int x, int y) { return y < 200 && (x == 97 || x == 161); }},  // column 129
        {10, [](int, int y) { return y == 1 || y == 2; }},
        {11, [](int x, int y) { return x == 160 && y == 100; }},
        {12, [](int x, int y) { return y < 200 && (x == 128 || x == 192); }},
        {13, [](int x, int y) { return y < 200 && (x == 96 || x == 224); }},
        {14, [](int x, int y) { return y < 200 && (x == 128 || x == 152); }},
        {15, [](int x, int y) { return y < 200 && (x == 100 || x == 200); }},
        {16, [](int x, int y) { return y < 200 && (x == 100 || x == 200); }},
        {17, [](int x, int y) { return y < 200 && (x == 128 || x == 192); }},
        {18, [](int x, int y) { return x == 190 && y == 132; }},  // moved to (158, 100)
        {19, [](int, int y) { return y == 200; }},
        {20, [](int x, int y) { return y < 200 && (x == 128 || x == 192); }},
        {21, [](int x, int y) { return x == 160 && y == 102; }},
        {22, [](int x, int y) { return x == 160 && y == 102; }},
        {23, [](int, int y) { return y == 200; }},
    };
    // Wave 20 colours through the sine table: sine[128] = -121 read from table 9 is
    // position 2183, entry 135 of table 8 (|128 - 135| = 7).
    const std::uint8_t sine_colour = 7;
    for (const auto& c : cases) {
        SetUp();
        fill_block(128, 128);
        run(c.wave);
        // "Spike" colours by the amplitude: colour(0) = 127.
        const std::uint8_t expected = c.wave == 20 ? sine_colour : (c.wave == 8 ? 127 : 255);
        int mismatches = 0;
        for (int y = 0; y < kPictureRows && mismatches < 3; ++y) {
            for (int x = 0; x < kPictureWidth && mismatches < 3; ++x) {
                const std::uint8_t want = c.lit(x, y) ? expected : kBackground;
                if (pixel(x, y) != want) {
                    ++mismatches;
                    ADD_FAILURE() << wave_table[c.wave].name << " (" << c.wave << ") at (" << x
                                  << ", " << y << "): " << int(pixel(x, y)) << " != " << int(want);
                }
            }
        }
    }
}

TEST_F(WavesTest, SpikeLBarLengthFollowsTheAmplitude) {
    const struct {
        int value;
        int top_row;  // highest row of the bar in column 0
    } cases[] = {{0, 73}, {255, 74}, {127, 200}, {100, 173}};
    for (const auto& c : cases) {
        SetUp();
        fill_block(128, 128);
        set_frame(0, c.value, 128);
        run(4);
        const int a = std::abs(128 - c.value);  // the bar's colour is colour(a)
        const auto colour = static_cast<std::uint8_t>(255 - std::abs(128 - a));
        for (int y = 0; y < kPictureRows; ++y) {
            const bool in_bar = y >= c.top_row && y <= 200;
            EXPECT_EQ(pixel(0, y), in_bar ? colour : kBackground) << c.value << " row " << y;
        }
    }
}

TEST_F(WavesTest, SpikeSGradesItsBarsThroughTheFirstColours) {
    fill_block(128, 128);
    set_frame(1, 0, 128);  // height 64 in column 0
    run(3);
    for (int j = 0; j < 64; ++j)
        EXPECT_EQ(pixel(0, 200 - j), 255 - (128 - j)) << j;
    EXPECT_EQ(pixel(0, 136), kBackground);
}

// Row 1 of "Walking": channel 0 left of the column, channel 1 right of it; a segment wholly
// outside the picture comes back on the other side, one crossing the edge is clamped.
TEST_F(WavesTest, WalkingWrapsAndClampsItsSegments) {
    const struct {
        const char* name;
        int column;  // walk_column after the step
        int l0, l1, r0, r1;
        std::vector<int> row1;
    } cases[] = {
        {"right wrap", 300, 128, 128, 255, 255, {43, 268}},
        {"left wrap", 10, 200, 255, 128, 128, with(range(267, 280), 42)},
        {"left clamp", 10, 0, 255, 128, 128, with(range(0, 10), 42)},
    };
    for (const auto& c : cases) {
        SetUp();
        fill_block(128, 128);
        set_frame(0, c.l0, c.r0);
        set_frame(1, c.l1, c.r1);
        walk_column = static_cast<std::int16_t>(c.column - 1);
        run(9);
        EXPECT_EQ(walk_column, c.column) << c.name;
        EXPECT_EQ(changed_columns(1, kBackground), c.row1) << c.name;
    }
}

TEST_F(WavesTest, WalkingColumnWrapsAfter319) {
    fill_block(128, 128);
    walk_column = 319;
    run(9);
    EXPECT_EQ(walk_column, 0);
}

TEST_F(WavesTest, FallingWrapsToTheTopAndPutsTheLaterHalfAbove) {
    fill_block(128, 128);
    set_frame(0, 10, 128);
    set_frame(160, 20, 128);
    fall_row = 198;
    run(10);
    EXPECT_EQ(fall_row, 0);
    EXPECT_EQ(pixel(0, 1), 255 - 118);  // frame 0 on the lower row
    EXPECT_EQ(pixel(0, 0), 255 - 108);  // frame 160 on the upper row
    for (int y = 2; y < kPictureRows; ++y) {
        EXPECT_TRUE(changed_columns(y, kBackground).empty()) << y;
    }
}

TEST_F(WavesTest, LissaWrapsTheVerticalAxis) {
    const struct {
        int l, r, x, y;
    } cases[] = {{128, 128, 160, 100},
                 {0, 0, 32, 172},
                 {27, 255, 287, 199},
                 {28, 100, 132, 0},
                 {255, 128, 160, 27}};
    for (const auto& c : cases) {
        SetUp();
        fill_block(c.l, c.r);
        run(11);
        EXPECT_EQ(changed_columns(c.y, kBackground), std::vector<int>{c.x}) << c.l << "," << c.r;
    }
}

TEST_F(WavesTest, LightningStopsAtBothEdges) {
    // Channel 0 stuck at 255: 8 columns right per row from column 100 until column 319.
    fill_block(255, 128);
    run(15);
    EXPECT_EQ(changed_columns(0, kBackground), with(range(100, 108), 200));
    EXPECT_EQ(changed_columns(27, kBackground), (std::vector<int>{200, 316, 317, 318, 319}));
    EXPECT_EQ(changed_columns(40, kBackground), (std::vector<int>{200, 319}));
    EXPECT_EQ(pixel(319, 40), 255);

    // Channel 0 stuck at 0: 7 columns left per row; the line stays in column 0.
    SetUp();
    fill_block(0, 128);
    run(15);
    EXPECT_EQ(changed_columns(13, kBackground), with(range(2, 9), 200));
    EXPECT_EQ(changed_columns(14, kBackground), (std::vector<int>{0, 1, 2, 200}));
    EXPECT_EQ(changed_columns(15, kBackground), (std::vector<int>{0, 200}));
}

TEST_F(WavesTest, Lightning2StepsAtMostFourColumns) {
    fill_block(128, 255);
    run(16);
    EXPECT_EQ(changed_columns(0, kBackground), (std::vector<int>{100, 200, 201, 202, 203, 204}));
}

// Columns 0..159 follow the left channel's gain, 160..319 the right one's.
TEST_F(WavesTest, RookAndQuilTestGains) {
    constexpr int kFlat = 200;  // a gain of 0 draws on row 200, in the hidden rows
    const struct {
        int wave;
        int left[2], right[2];  // each channel alternates between its two values
        int left_top, right_top;
    } cases[] = {
        {19, {0, 255}, {0, 255}, 102, 102},     {23, {0, 255}, {0, 255}, 102, 102},
        {19, {88, 88}, {88, 88}, 161, 161},     {23, {88, 88}, {88, 88}, 151, 151},
        {19, {0, 255}, {88, 88}, 102, 161},     {23, {88, 88}, {0, 255}, 151, 102},
        {19, {128, 128}, {88, 88}, kFlat, 161}, {23, {88, 88}, {128, 128}, 151, kFlat},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int k = 0; k < kBlockFrames; ++k)
            set_frame(k, c.left[k % 2], c.right[k % 2]);
        run(c.wave);
        int top[2] = {kPictureRows, kPictureRows};
        for (int y = kPictureRows - 1; y >= 0; --y) {
            for (const int x : changed_columns(y, kBackground))
                top[x < 160 ? 0 : 1] = y;
        }
        const std::string name = std::to_string(c.wave) + " " + std::to_string(c.left[1]) + "/" +
                                 std::to_string(c.right[1]);
        EXPECT_EQ(top[0], c.left_top) << name;
        EXPECT_EQ(top[1], c.right_top) << name;
        EXPECT_NE(pixel(40, c.left_top), kBackground) << name;  // sine[40] = 127
    }
}

// The waves that draw channel 0 left of column 160 and channel 1 from there on: a loud
// channel moves its own half alone. (The right trace of "Line HS" and "Line HL" starts from
// the left one's last value, so their right half may follow the left channel too.)
TEST_F(WavesTest, EachHalfFollowsItsOwnChannel) {
    const struct {
        int wave;
        bool right_starts_from_left;
    } cases[] = {{0, false},  {1, false},  {2, false},  {5, true},   {6, true},   {7, false},
                 {12, false}, {13, false}, {17, false}, {19, false}, {20, false}, {23, false}};
    auto draw = [this](int wave, int l, int r) {
        SetUp();
        fill_block(l, r);
        run(wave);
        return std::vector<std::uint8_t>(work_picture, work_picture + kPictureSize);
    };
    auto same_half = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                        bool right_half) {
        for (int y = 0; y < kPictureRows; ++y) {
            const int row = y * kPictureWidth + (right_half ? 160 : 0);
            if (!std::equal(a.begin() + row, a.begin() + row + 160, b.begin() + row))
                return false;
        }
        return true;
    };
    for (const auto& c : cases) {
        const std::string name = wave_table[c.wave].name;
        const std::vector<std::uint8_t> resting = draw(c.wave, 128, 128);
        const std::vector<std::uint8_t> loud_right = draw(c.wave, 128, 200);
        const std::vector<std::uint8_t> loud_left = draw(c.wave, 200, 128);
        EXPECT_TRUE(same_half(resting, loud_right, false)) << name << ": left half moved";
        EXPECT_FALSE(same_half(resting, loud_right, true)) << name << ": right half stayed";
        EXPECT_FALSE(same_half(resting, loud_left, false)) << name << ": left half stayed";
        if (!c.right_starts_from_left) {
            EXPECT_TRUE(same_half(resting, loud_left, true)) << name << ": right half moved";
        }
    }
}

TEST_F(WavesTest, ZippyStepsWrapToTheLastColumn) {
    const struct {
        int wave;
        int start;
        int l2;  // frame 2 moves the column by l2 - 128 (halved by "Zippy 1")
        int x0;
    } cases[] = {
        {21, 0, 126, 319},  // -1
        {21, 0, 118, 319},  // -5: negative columns go to 319 whatever their distance
        {21, 5, 125, 3},    // -3 halved is -2 (rounded toward minus infinity)
        {21, 0, 132, 2},   {21, 319, 130, 0}, {22, 0, 123, 319}, {22, 0, 130, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        fill_block(c.l2, 128);
        set_frame(0, 128, 128);
        set_frame(1, 128, 128);
        WavePosition& pos = c.wave == 21 ? zippy1_pos : zippy2_pos;
        pos.x0 = static_cast<std::int16_t>(c.start);
        run(c.wave);
        EXPECT_EQ(pos.x0, c.x0) << c.wave << " " << c.l2;
        EXPECT_EQ(pos.y0, 102) << c.wave << " " << c.l2;
        EXPECT_EQ(pixel(c.x0, 102), 255 - std::abs(128 - c.l2));
    }
}

TEST_F(WavesTest, ZippyRowsOfChannelOneMoveAgainstTheSamples) {
    fill_block(128, 138);
    set_frame(0, 128, 128);  // frame 1 rises by 10
    run(22);
    EXPECT_EQ(zippy2_pos.y1, 92);
    SetUp();
    fill_block(128, 138);
    set_frame(0, 128, 128);
    run(21);
    EXPECT_EQ(zippy1_pos.y1, 97);
    EXPECT_EQ(zippy1_pos.x1, 160);
}

TEST_F(WavesTest, ZippyRowsWrapThroughTheHiddenRows) {
    fill_block(128, 128);
    set_frame(1, 124, 128);  // y0 moves up by 2 from row 1
    zippy1_pos.y0 = 1;
    run(21);
    EXPECT_EQ(zippy1_pos.y0, 203);
    zippy1_pos.y0 = 203;
    fill_block(128, 128);
    set_frame(1, 132, 128);  // down by 2
    run(21);
    EXPECT_EQ(zippy1_pos.y0, 1);
}

TEST_F(WavesTest, FireFliesMoveAndWrap) {
    fill_block(128, 128);
    set_frame(0, 135, 134);  // x0 step -4, x1 step +4
    set_frame(1, 134, 132);  // y0 step +4, y1 step +2
    firefly_pos = {0, 203, 318, 199};
    run(18);
    EXPECT_EQ(firefly_pos.x0, 316);
    EXPECT_EQ(firefly_pos.y0, 3);  // 207 mod 204
    EXPECT_EQ(firefly_pos.x1, 2);
    EXPECT_EQ(firefly_pos.y1, 201);

    // A negative row gets 200 added, not 204.
    firefly_pos = {160, 1, 160, 102};
    fill_block(128, 128);  // every step -2
    run(18);
    EXPECT_EQ(firefly_pos.y0, 199);
}

TEST_F(WavesTest, SineDotsReadThePreviousTableForNegativeSines) {
    fill_block(128, 128);        // sine[128] = -121
    settings.palette_table = 3;  // position 647: table 2, entry 135
    run(20);
    EXPECT_EQ(pixel(128, 0), 135);
    // Table 0 has no table before it: the position wraps to the end of table 9.
    settings.palette_table = 0;
    run(20);
    EXPECT_EQ(pixel(128, 0), 255 - 7);
    EXPECT_EQ(pixel(192, 0), 255 - 7);
}

// Values a driver never stores (outside 0..255) draw as the nearest valid value, and the
// positions kept between frames are reduced before use: nothing lands outside the picture.
TEST_F(WavesTest, OutOfRangeSamplesDrawAsTheNearestValue) {
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> wild(-32768, 32767);
    std::array<std::int16_t, kBlockFrames * 2> raw{};
    for (auto& v : raw)
        v = static_cast<std::int16_t>(wild(generator));
    std::vector<std::uint8_t> expected(kPictureSize);
    for (int wave = 0; wave < 24; ++wave) {
        for (int pass = 0; pass < 2; ++pass) {
            SetUp();
            for (int i = 0; i < kBlockFrames * 2; ++i) {
                const int v = raw[i];
                sample_block[i] =
                    static_cast<std::int16_t>(pass == 0 ? (v < 0 ? 0 : (v > 255 ? 255 : v)) : v);
            }
            run(wave);
            run(wave);
            if (pass == 0) {
                std::memcpy(expected.data(), work_picture, kPictureSize);
            } else {
                EXPECT_EQ(std::memcmp(expected.data(), work_picture, kPictureSize), 0)
                    << wave_table[wave].name << " (" << wave << ")";
            }
        }
    }
}

TEST_F(WavesTest, UnreachablePositionsAndTablesAreReducedBeforeUse) {
    fill_block(128, 128);
    settings.palette_table = 12;  // read as table 0: colour(128) = 0
    fall_row = -500;
    walk_column = 30000;
    firefly_pos = {-1000, 900, 32000, -32000};
    zippy1_pos = zippy2_pos = {-32768, 32767, 1000, -1000};
    for (int wave = 0; wave < 24; ++wave)
        run(wave);
    EXPECT_EQ(pixel(0, 148), 0);  // "Dot HS" in table 0
    EXPECT_GE(fall_row, 0);
    EXPECT_LT(fall_row, 199);
    for (const WavePosition& p : {firefly_pos, zippy1_pos, zippy2_pos}) {
        EXPECT_TRUE(p.x0 >= 0 && p.x0 < 320 && p.x1 >= 0 && p.x1 < 320);
        EXPECT_TRUE(p.y0 >= 0 && p.y0 < 204 && p.y1 >= 0 && p.y1 < 204);
    }
}

TEST_F(WavesTest, LinePrimitivesWrapWholeSegmentsAndClampCrossingOnes) {
    vertical_line(210, 205, 5, 9);  // wholly below: rows 1..6
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(pixel(5, y), (y >= 1 && y <= 6) ? 9 : kBackground) << y;
    vertical_line(-3, 2, 6, 9);  // crosses the top: rows 0..2
    EXPECT_EQ(pixel(6, 0), 9);
    EXPECT_EQ(pixel(6, 2), 9);
    EXPECT_EQ(pixel(6, 3), kBackground);
    vertical_line(150, 300, 400, 9);  // column clamped to 319, rows 150..203
    EXPECT_EQ(pixel(319, 203), 9);
    EXPECT_EQ(pixel(319, 149), kBackground);
    horizontal_line(-10, -1, 250, 8);  // wholly left: columns 310..319 of row 203
    EXPECT_EQ(changed_columns(203, kBackground), range(310, 319));
    EXPECT_EQ(pixel(310, 203), 8);
    EXPECT_EQ(pixel(319, 203), 8);
}

}  // namespace

namespace {

// The column waves drawn stroke by stroke with the line primitive, in frame order: the
// references for the row-by-row kernels.
int clamped(int k, int channel) {
    return std::clamp<int>(sample_block[2 * k + channel], 0, 255);
}
std::uint8_t colour_of(int i) {
    return static_cast<std::uint8_t>(colour_table[settings.palette_table][i]);
}
void strokes_reference(int wave) {
    int p = wave == 8 ? 0 : 128;
    for (int channel = 0; channel < 2; ++channel) {
        for (int k = 0; k < kBlockFrames; ++k) {
            const int v = clamped(k, channel);
            const int x = (channel == 0 ? 0 : 160) + k / 2;
            auto line = [&](int top, int bottom, int c) {
                vertical_line(static_cast<std::int16_t>(top), static_cast<std::int16_t>(bottom),
                              static_cast<std::int16_t>(x), static_cast<std::int16_t>(c));
            };
            if (wave == 3) {  // "Spike S": graded bars
                for (int j = 0; j < std::abs(128 - v) / 2; ++j) {
                    work_picture[kPictureWidth * (200 - j) + x] = colour_of(j);
                }
            } else if (wave == 4) {  // "Spike L": bars in the amplitude's colour
                const int a = std::abs(128 - v);
                if (a > 0) {
                    line(201 - a, 200, colour_of(a));
                }
            } else if (wave == 8) {  // "Spike": connected amplitude
                const int a = std::abs(128 - v);
                line(200 - a, 200 - p, colour_of(a));
                p = a;
            } else {  // "Line HS" (5), "Line HL" (6)
                const int shift = wave == 5 ? 2 : 1;
                line(200 - (v >> shift), 200 - (p >> shift), colour_of(v));
                p = v;
            }
        }
    }
}

}  // namespace

// Random blocks (including out-of-range values) over a random picture, in the baseline and
// the AVX2 build: every pixel as the stroke-by-stroke drawing leaves it.
TEST_F(WavesTest, ColumnWavesMatchTheirStrokeByStrokeDrawing) {
    std::mt19937 random(99);
    for (const bool wide : {false, true}) {
        vector_level::allow_avx2(wide);
        for (const int wave : {3, 4, 5, 6, 8}) {
            for (int trial = 0; trial < 6; ++trial) {
                SCOPED_TRACE(std::string(wave_table[wave].name) + (wide ? " AVX2 " : " ") +
                             std::to_string(trial));
                settings.palette_table = trial % 10;
                for (int k = 0; k < kBlockFrames; ++k) {
                    // Trial 0: silence except one loud frame; else random, partly out of range.
                    const int l = trial == 0 ? (k == 77 ? 255 : 128) : int(random() % 300) - 20;
                    const int r = trial == 0 ? (k == 200 ? 0 : 128) : int(random() % 300) - 20;
                    set_frame(k, l, r);
                }
                std::vector<std::uint8_t> picture(kPictureSize);
                for (auto& byte : picture) {
                    byte = static_cast<std::uint8_t>(random());
                }
                std::memcpy(work_picture, picture.data(), kPictureSize);
                strokes_reference(wave);
                const std::vector<std::uint8_t> expected(work_picture, work_picture + kPictureSize);
                std::memcpy(work_picture, picture.data(), kPictureSize);
                run(wave);
                ASSERT_EQ(std::memcmp(work_picture, expected.data(), kPictureSize), 0);
            }
        }
    }
    vector_level::allow_avx2(true);
}
