/*
 * Checks each flame kernel in flame_table against a plain reference written here from the same
 * position ranges and neighbour rules, and against a few steps worked by hand. A reference walks
 * the picture in place with one of four loop helpers. It reads a neighbourhood through a rule and
 * stores the result at p + store, so a store of -320 moves material up one row. The byte-for-byte
 * test runs kernel and reference on identical copies for several frames and at each vector level.
 * SetUp resets the shared pictures and effect tables and rebuilds decay_table, which D reads,
 * before every test.
 */
#include "effects/flames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/tables.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/vector_level.h"

namespace {

// Row width: offsets of ±320 reach the same column one row away, and ±319 and ±321 reach its
// diagonals, as the neighbour rules below use.
constexpr int W = 320;
using Picture = std::vector<std::uint8_t>;
using Rule = std::function<int(const Picture&, int)>;

// Plain reference flames, written straight from the position tables: one loop per table row,
// both values of a pair computed from the picture before the step, then both stored.
void pairs_up(Picture& P, int first, int last, int store, const Rule& rule) {
    // Both values of a pair are read before either is stored, so the second never sees the first's
    // new value. Reads that reach back to cells stored by earlier pairs do see the new ones. With
    // first 320 and last 64955 the pairs run from row 1 column 0 to row 202 column 315.
    for (int p = first; p <= last; p += 2) {
        const int a = rule(P, p);
        const int b = rule(P, p + 1);
        P[p + store] = static_cast<std::uint8_t>(a);
        P[p + 1 + store] = static_cast<std::uint8_t>(b);
    }
}
// Walks pairs (p, p - 1) downward. With store 0 each result replaces its own cell, and cells
// further down have already been updated in this pass.
void pairs_down(Picture& P, int first, int last, int store, const Rule& rule) {
    for (int p = first; p >= last; p -= 2) {
        const int a = rule(P, p);
        const int b = rule(P, p - 1);
        P[p + store] = static_cast<std::uint8_t>(a);
        P[p - 1 + store] = static_cast<std::uint8_t>(b);
    }
}
// One position per step, each stored before the next is computed, unlike the pair loops.
void singles_up(Picture& P, int first, int last, int store, const Rule& rule) {
    for (int p = first; p <= last; ++p) {
        P[p + store] = static_cast<std::uint8_t>(rule(P, p));
    }
}
void singles_down(Picture& P, int first, int last, int store, const Rule& rule) {
    for (int p = first; p >= last; --p) {
        P[p + store] = static_cast<std::uint8_t>(rule(P, p));
    }
}

// decay_table is indexed by raw sums of up to four bytes, reaching 4 × 255 = 1020 in the unreduced
// rules. The tests below work out D(255) = 62, D(400) = 99, D(144) = 35 and D(765) = 190.
int D(int s) {
    return decay_table[s];
}
// Left, centre and right in the same row, plus the cell below. For a lone 255 at (100, 150) this
// sum is 255 at (99, 150), (100, 150), (101, 150) and (100, 149).
int up(const Picture& P, int p) {
    return P[p - 1] + P[p] + P[p + 1] + P[p + 320];
}
// The above-right diagonal takes the place of the left neighbour.
int left(const Picture& P, int p) {
    return P[p - 319] + P[p] + P[p + 1] + P[p + 320];
}
// Uses the above-left diagonal and the left neighbour. In pairs_up starting at an odd column, p -
// 321 is the cell the previous pair has just stored.
int right(const Picture& P, int p) {
    return P[p - 321] + P[p] + P[p - 1] + P[p + 320];
}
// Like left, but the cell above replaces the one below, for material moving down.
int fall(const Picture& P, int p) {
    return P[p - 319] + P[p] + P[p + 1] + P[p - 320];
}
// Saturating decrement: 0 stays 0, so a zero neighbourhood cannot wrap to 255 on the byte store.
int less_one(int v) {
    return v == 0 ? 0 : v - 1;
}

using Reference = std::function<void(Picture&)>;

// Each name must equal the flame_table entry at the same index.
struct FlameCase {
    const char* name;
    Reference reference;
};

// The fifteen references in flame_table order, built once on the first call and shared by every
// test.
const std::array<FlameCase, 15>& flame_cases() {
    static const std::array<FlameCase, 15> cases = {{
        {"Slow Left",
         [](Picture& P) {
             pairs_up(P, 320, 64955, -320, [](auto& P, int p) { return D(left(P, p)); });
         }},
        {"Left Subtle",
         [](Picture& P) {
             // "Subtle" reduces the sum modulo 256 before the lookup, so a sum of 400 becomes 144
             // and gives 35 instead of 99.
             pairs_up(P, 320, 64955, -320, [](auto& P, int p) { return D(left(P, p) % 256); });
         }},
        {"Left Fast",
         [](Picture& P) {
             // Runs in place from the bottom up. Cells p + 320 and p + 321 lie in the row below,
             // already rewritten in this pass, so material can climb many rows in one frame. The
             // pairs start at row 201 column 0 and end with (2, 1).
             pairs_down(P, 64320, 1, 0,
                        [](auto& P, int p) { return D(P[p] + 2 * P[p + 321] + P[p + 320]); });
         }},
        {"Up Slow",
         [](Picture& P) {
             pairs_up(P, 320, 64955, -320, [](auto& P, int p) { return D(up(P, p)); });
         }},
        {"Up Subtle",
         [](Picture& P) {
             pairs_up(P, 320, 64955, -320, [](auto& P, int p) { return D(up(P, p) % 256); });
         }},
        {"Up Fast",
         [](Picture& P) {
             // Same bottom-up walk in place. Under a full row 201 of 255, row 200 gets D(765) =
             // 190 and row 199 gets D(570) = 141, as the test further down checks.
             pairs_down(P, 64319, 0, 0, [](auto& P, int p) {
                 return D(P[p] + P[p + 319] + P[p + 320] + P[p + 321]);
             });
         }},
        {"Right Slow",
         [](Picture& P) {
             pairs_up(P, 321, 64956, -320, [](auto& P, int p) { return D(right(P, p)); });
         }},
        {"Right Subtle",
         [](Picture& P) {
             pairs_up(P, 321, 64956, -320, [](auto& P, int p) { return D(right(P, p) % 256); });
         }},
        {"Right Fast",
         [](Picture& P) {
             pairs_down(P, 64320, 1, 0,
                        [](auto& P, int p) { return D(P[p] + 2 * P[p + 319] + P[p + 320]); });
         }},
        {"Water",
         [](Picture& P) {
             pairs_up(P, 320, 32957, -320, [](auto& P, int p) { return D(up(P, p)); });
             // The lower rows then fall one row (store +320), the sum divided by 4 instead of
             // looked up. Because this pass runs second, it reads cells in rows 99 to 101 that the
             // rising pass has just stored.
             pairs_down(P, 64319, 32002, 320, [](auto& P, int p) { return fall(P, p) / 4; });
         }},
        {"Water Subtle",
         [](Picture& P) {
             // Same split into a rising and a falling pass, but with single positions, and both
             // sums reduced modulo 256 before use.
             singles_up(P, 320, 32957, -320, [](auto& P, int p) { return D(up(P, p) % 256); });
             singles_down(P, 64636, 32319, 320,
                          [](auto& P, int p) { return (fall(P, p) % 256) / 4; });
         }},
        {"Skyline",
         [](Picture& P) {
             pairs_up(P, 320, 64955, -320, [](auto& P, int p) {
                 const int s = P[p - 1] + 2 * P[p] + P[p + 1];
                 // s runs up to 1020. (s - 1) / 4 turns a lone 1 (s = 2) into 0, a lone 5 (s = 10)
                 // into 2, and a full row of 255 (s = 1020) into 254.
                 return s == 0 ? 0 : (s - 1) / 4;
             });
         }},
        {"Weird",
         [](Picture& P) {
             pairs_up(P, 320, 64955, -320, [](auto& P, int p) {
                 // Bitwise OR rather than a sum, so neighbours 1, 2, 4 and 8 give 15, stored as
                 // 14.
                 return less_one(P[p] | P[p - 1] | P[p + 1] | P[p + 320]);
             });
         }},
        {"Zzz",
         [](Picture& P) {
             // 200 on the left plus 100 below is 300, which is 44 modulo 256, 22 when halved, and
             // 21 after less_one.
             pairs_up(P, 320, 64955, -320,
                      [](auto& P, int p) { return less_one(((P[p - 1] + P[p + 320]) % 256) / 2); });
         }},
        {"Fade",
         [](Picture& P) {
             // In place over row 1 to row 202 column 315 only, so row 0 and the cells from 64956
             // on keep their values. 3 becomes 1, while 1 and 2 become 0.
             singles_up(P, 320, 64955, 0, [](auto& P, int p) { return P[p] > 2 ? P[p] - 2 : 0; });
         }},
    }};
    return cases;
}

class FlamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_pictures();
        reset_effect_tables();
        build_decay_table();
    }
    // Row-major layout: row y starts at W * y.
    static void set(int x, int y, int value) {
        work_picture[W * y + x] = static_cast<std::uint8_t>(value);
    }
    static int at(int x, int y) { return work_picture[W * y + x]; }
    // Counts the whole buffer up to kPictureSize, including the rows past the visible ones.
    static int nonzero_count() {
        int n = 0;
        for (int i = 0; i < kPictureSize; ++i) {
            n += work_picture[i] != 0;
        }
        return n;
    }
};

// Entry 15 is a terminator with a null run and the name "<BAD>". The entries before it must carry
// the reference names in the same order, with enabled set to 255.
TEST_F(FlamesTest, TableHoldsTheFifteenFlamesInOrder) {
    for (int i = 0; i < 15; ++i) {
        EXPECT_STREQ(flame_table[i].name, flame_cases()[i].name) << i;
        EXPECT_NE(flame_table[i].run, nullptr);
        EXPECT_EQ(flame_table[i].enabled, 255);
    }
    EXPECT_EQ(flame_table[15].run, nullptr);
    EXPECT_STREQ(flame_table[15].name, "<BAD>");
    EXPECT_EQ(flame_count(), 15);
}

TEST_F(FlamesTest, ZeroPictureStaysZero) {
    // Runs all fifteen in turn on the same cleared picture, so every rule must map an all-zero
    // neighbourhood to 0. A failure is reported under the first flame that leaves a nonzero byte.
    for (int i = 0; i < 15; ++i) {
        flame_table[i].run();
        EXPECT_EQ(nonzero_count(), 0) << flame_table[i].name;
    }
}

// Every kernel against its reference, byte for byte, over many frames of random pictures
// that are partly re-randomised between frames (as a wave would draw into them), in the
// baseline build and in the AVX2 and AVX-512 builds where the processor has them. The
// spare bytes after the picture must stay untouched.
TEST_F(FlamesTest, EveryFlameMatchesItsPositionTableByteForByte) {
    // Level 0 forbids both wide builds, level 1 allows AVX2, and level 2 allows AVX2 and AVX-512.
    for (const int level : {0, 1, 2}) {
        vector_level::allow_avx2(level >= 1);
        vector_level::allow_avx512(level >= 2);
        const char* const build[] = {" (baseline)", " (AVX2)", " (AVX-512)"};
        for (int i = 0; i < 15; ++i) {
            SCOPED_TRACE(std::string(flame_table[i].name) + build[level]);
            // Seeded from the flame index and recreated at each level, so every build of a flame
            // sees the same pictures.
            std::mt19937 random(1234 + i);
            Picture expected(kPictureSize);
            for (auto& byte : expected) {
                byte = static_cast<std::uint8_t>(random());
            }
            std::memcpy(work_picture, expected.data(), kPictureSize);
            // Sixteen guard bytes follow the picture, and any write past its end changes one of
            // them.
            std::memset(work_picture + kPictureSize, 0xA5, 16);
            for (int frame = 0; frame < 12; ++frame) {
                flame_table[i].run();
                // Kernel and reference start each frame from identical bytes, so the comparison
                // covers exactly one frame.
                flame_cases()[i].reference(expected);
                ASSERT_EQ(std::memcmp(work_picture, expected.data(), kPictureSize), 0)
                    << "frame " << frame;
                for (int k = 0; k < 16; ++k) {
                    ASSERT_EQ(work_picture[kPictureSize + k], 0xA5);
                }
                // New bright material: a few random rows, anywhere including the extra rows.
                for (int n = 0; n < 12; ++n) {
                    // kPictureRows includes the rows past the visible ones, so those rows are
                    // refreshed too.
                    const int row = static_cast<int>(random() % kPictureRows);
                    for (int x = 0; x < W; ++x) {
                        expected[W * row + x] = static_cast<std::uint8_t>(random());
                    }
                }
                // Copies the refreshed rows back so both copies start the next frame equal again.
                std::memcpy(work_picture, expected.data(), kPictureSize);
            }
        }
    }
    // Re-enables both wide builds so tests that run afterwards are not held to the baseline.
    vector_level::allow_avx2(true);
    vector_level::allow_avx512(true);
}

TEST_F(FlamesTest, UpSlowSpreadsASinglePixelIntoTheRowsAbove) {
    set(100, 150, 255);
    // (100, 149) is fed by the pixel itself, (99, 149) and (101, 149) through their side
    // neighbours, and (100, 148) through the cell below. That cell is still 255 because row 149 is
    // visited before row 150. Each of the four gets D(255) = 62, while (100, 150) receives D(0) =
    // 0 from the empty row below.
    flame_up_slow();
    for (auto [x, y] : {std::pair{99, 149}, {100, 149}, {101, 149}, {100, 148}}) {
        EXPECT_EQ(at(x, y), 62) << x << "," << y;
    }
    EXPECT_EQ(at(100, 150), 0);
    EXPECT_EQ(nonzero_count(), 4);
}

struct NeighbourCase {
    const char* what;
    void (*flame)();
    std::vector<std::array<int, 3>> pixels;  // x, y, value around visited position (100, 50)
    int expected;                            // stored at (100, 49)
};

TEST_F(FlamesTest, RulesOfSingleSteps) {
    const std::vector<NeighbourCase> cases = {
        {"Up Slow: full sum 400",
         flame_up_slow,
         {{99, 50, 100}, {100, 50, 100}, {101, 50, 100}, {100, 51, 100}},
         99},
        {"Up Subtle: 400 mod 256",
         flame_up_subtle,
         {{99, 50, 100}, {100, 50, 100}, {101, 50, 100}, {100, 51, 100}},
         35},
        {"Skyline: lone 1", flame_skyline, {{100, 50, 1}}, 0},
        {"Skyline: lone 5", flame_skyline, {{100, 50, 5}}, 2},
        {"Weird: 1|2|4|8",
         flame_weird,
         {{100, 50, 1}, {99, 50, 2}, {101, 50, 4}, {100, 51, 8}},
         14},
        {"Zzz: (300 mod 256) / 2 - 1", flame_zzz, {{99, 50, 200}, {100, 51, 100}}, 21},
        {"Zzz: 1 / 2 stays 0", flame_zzz, {{99, 50, 1}}, 0},
    };
    // Each case clears the picture first, so pixels from earlier cases cannot leak in.
    for (const auto& c : cases) {
        reset_pictures();
        for (const auto& [x, y, v] : c.pixels) {
            set(x, y, v);
        }
        c.flame();
        EXPECT_EQ(at(100, 49), c.expected) << c.what;
    }
}

TEST_F(FlamesTest, SkylineTurnsARowOf255Into254) {
    std::memset(work_picture + W * 100, 255, W);
    flame_skyline();
    // Columns 0 and 319 are left out because their side neighbours fall in the adjacent rows.
    for (int x = 1; x < 319; ++x) {
        ASSERT_EQ(at(x, 99), 254) << x;
    }
}

TEST_F(FlamesTest, FadeDropsByTwoAndLeavesTheEdgesAlone) {
    const std::vector<std::array<int, 2>> cases = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {255, 253}};
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        set(10 + i, 100, cases[i][0]);
    }
    std::memset(work_picture, 9, W);                             // row 0
    // 64956 is row 202 column 316, the first cell past Fade's range.
    std::memset(work_picture + 64956, 9, kPictureSize - 64956);  // end of row 202, row 203
    flame_fade();
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        EXPECT_EQ(at(10 + i, 100), cases[i][1]) << cases[i][0];
    }
    for (int p : {0, 319, 64956, 64959, 64960, kPictureSize - 1}) {
        EXPECT_EQ(work_picture[p], 9) << p;
    }
    EXPECT_EQ(work_picture[64955], 0);
}

TEST_F(FlamesTest, UpFastCarriesTheBottomRowFarUpInOneFrame) {
    std::memset(work_picture + W * 201, 255, W);
    flame_up_fast();
    // Row 200 gets D(765) = 190, then row 199 gets D(3 × 190) = D(570) = 141, and so on, each row
    // fed by the one below it, already updated.
    const int expected[] = {190, 141, 104, 77, 56, 41, 29, 20, 14, 9, 5, 2};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(at(160, 200 - i), expected[i]) << "row " << 200 - i;
    }
    // Twelve rows of growth fade to nothing from row 188 up.
    for (int y = 0; y <= 188; ++y) {
        ASSERT_EQ(at(160, y), 0) << y;
    }
}

// In every row the odd columns take the new value just stored to their left, the even columns
// the old one: a lone pixel at (10, 51) feeds (11, 50) twice and reaches (11, 49) through
// the new (10, 49).
TEST_F(FlamesTest, RightSlowOddColumnsSeeTheNewLeftNeighbour) {
    set(10, 51, 255);
    flame_right_slow();
    EXPECT_EQ(at(10, 50), 62);  // D[255]
    EXPECT_EQ(at(11, 50), 78);  // D[62 + 255]
    EXPECT_EQ(at(10, 49), 62);  // D[255]
    EXPECT_EQ(at(11, 49), 14);  // D[62]
    EXPECT_EQ(at(12, 50), 0);   // even: reads the old (11, 50)
    EXPECT_EQ(nonzero_count(), 4);
}

}  // namespace
