/*
 * Checks the eight display modes of display_table, each of which copies work_picture onto the
 * screen in video memory under its own mirror and rotation rules. reference_screen rebuilds every
 * mode pixel by pixel, and the parameterised fixture runs each test in mode 13h and with VBE. In
 * VBE mode, screen() also checks the screen's second copy. The tests check the table's contents,
 * single-pixel placement, random pictures in the baseline and AVX2 builds, the rows past 200
 * staying hidden, the bus time each mode pays and the VBE window layout.
 */
#include "effects/displays.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/vector_level.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "pc/video/vga.h"
#include "platform/video_modes.h"
#include "support/machine_fixture.h"

namespace {

constexpr int W = 320;
constexpr int kScreen = 64000;

// The screen each mode shows, built pixel by pixel from the mode's rules: the value of
// screen pixel (x, y) is W(source(x, y)).
std::vector<std::uint8_t> reference_screen(int mode, const std::uint8_t* work) {
    auto w = [&](int x, int y) { return work[W * y + x]; };
    std::vector<std::uint8_t> s(kScreen);
    auto set = [&](int x, int y, std::uint8_t v) { s[W * y + x] = v; };
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < W; ++x) {
            // Modes 0 to 3 are plain row mappings; e.g. mode 1 shows W(10, 150) at row 199 - 150 =
            // 49. Modes 4 to 7 stay zero here and are filled by the passes below.
            switch (mode) {
                case 0:
                    set(x, y, w(x, y));
                    break;
                case 1:
                    set(x, y, w(x, 199 - y));
                    break;
                case 2:
                    set(x, y, y < 100 ? w(x, 199 - y) : w(x, y));
                    break;
                case 3:
                    set(x, y, y < 100 ? w(x, 100 + y) : w(x, 199 - (y - 100)));
                    break;
                default:
                    break;
            }
        }
    }
    // Kaleidoscope: the top-left quarter takes the left half of rows 100 to 199, the top-right
    // mirrors it across x, and the bottom half copies the top upside down. For W(10, 150), k = 50,
    // so it shows at (10, 50) and (309, 50), then at (10, 149) and (309, 149).
    if (mode == 4) {
        for (int k = 0; k < 100; ++k) {
            for (int x = 0; x < 160; ++x) {
                set(x, k, w(x, 100 + k));
            }
            for (int j = 0; j < 160; ++j) {
                set(160 + j, k, w(159 - j, 100 + k));
            }
            std::memcpy(&s[W * (199 - k)], &s[W * k], W);
        }
    }
    // Transposed: screen (t, c) takes W(c, t), and screen (160 + t, c) takes W(c, 160 - t). Column
    // x = 200 is never read, and W(5, 10) lands at (10, 5) and (310, 5). Mode 7 builds only 100
    // rows, then copies byte t to byte 63999 - t, which takes (10, 5) to (309, 194).
    if (mode == 5 || mode == 7) {
        for (int c = 0; c < (mode == 5 ? 200 : 100); ++c) {
            for (int t = 0; t < 160; ++t) {
                set(t, c, w(c, t));
                set(160 + t, c, w(c, 160 - t));
            }
        }
        if (mode == 7) {
            for (int t = 0; t < 32000; ++t) {
                s[63999 - t] = s[t];
            }
        }
    }
    // W(300, 190) gives c = 19; the left half matches at t = 9, screen (9, 19), and the right half
    // at t = 151, screen (311, 19).
    if (mode == 6) {
        for (int c = 0; c < 200; ++c) {
            for (int t = 0; t < 160; ++t) {
                set(t, c, w(319 - c, 199 - t));
                set(160 + t, c, w(319 - c, 39 + t));
            }
        }
    }
    return s;
}

struct PixelCase {
    int mode;
    int x, y;                                  // the one bright pixel of W
    std::vector<std::array<int, 2>> expected;  // where it shows on the screen
};

class DisplaysTest : public MachineTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The parameter sets settings.vesa before the mode is set, and the assert confirms that
        // set_graphics_mode kept it.
        settings.vesa = GetParam() ? 1 : 0;
        set_graphics_mode(settings.vesa);
        ASSERT_EQ(settings.vesa, GetParam() ? 1 : 0);
    }
    const std::uint8_t* video() { return machine().vga().video_memory(); }
    // The 64,000 screen bytes; with VBE, also checks that video memory holds them twice.
    std::vector<std::uint8_t> screen() {
        std::vector<std::uint8_t> bytes(video(), video() + kScreen);
        // With VBE, bytes 64000 to 127999 must repeat the screen, as the test at the end lays out.
        if (settings.vesa != 0) {
            EXPECT_EQ(std::memcmp(video() + kScreen, video(), kScreen), 0) << "second copy differs";
        }
        return bytes;
    }
    // Clears 2 × 65536 bytes, which covers both VBE windows, so that stale bytes cannot pass as
    // output.
    void clear_video() { std::memset(machine().vga().video_memory(), 0, 2 * 65536); }
};

TEST_P(DisplaysTest, TableHoldsTheEightModesInOrder) {
    const char* names[] = {
        "Upwards",      "Downwards",         "Hor. Split out",      "Hor. Split in",
        "Kaleidescope", "90deg rot. mirror", "90deg rot. mirror 2", "90deg Kaleidescope"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(display_table[i].name, names[i]);
        EXPECT_EQ(display_table[i].enabled, 255);
    }
    // A null run marks the end of the table.
    EXPECT_EQ(display_table[8].run, nullptr);
    EXPECT_EQ(display_count(), 8);
}

TEST_P(DisplaysTest, SinglePixelsLandWhereEachModePutsThem) {
    const std::vector<PixelCase> cases = {
        {0, 10, 150, {{10, 150}}},
        {1, 10, 150, {{10, 49}}},
        {2, 10, 150, {{10, 49}, {10, 150}}},
        {3, 10, 150, {{10, 50}, {10, 149}}},
        {4, 10, 150, {{10, 50}, {309, 50}, {10, 149}, {309, 149}}},
        {4, 200, 50, {}},
        {5, 200, 50, {}},
        {5, 5, 10, {{10, 5}, {310, 5}}},
        {7, 5, 10, {{10, 5}, {310, 5}, {309, 194}, {9, 194}}},
        {6, 300, 190, {{9, 19}, {311, 19}}},
        {5, 5, 0, {{0, 5}}},
        {5, 5, 160, {{160, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " W(" << c.x << ", " << c.y << ")");
        reset_pictures();
        clear_video();
        work_picture[W * c.y + c.x] = 200;
        display_table[c.mode].run();
        const auto shown = screen();
        int lit = 0;
        for (int i = 0; i < kScreen; ++i) {
            lit += shown[i] != 0;
        }
        // The count of lit bytes must equal the expected places, so stray copies fail. Empty
        // lists, such as mode 4 with W(200, 50), mean that the mode never reads that pixel.
        EXPECT_EQ(lit, static_cast<int>(c.expected.size()));
        for (const auto& [x, y] : c.expected) {
            EXPECT_EQ(shown[W * y + x], 200) << "screen (" << x << ", " << y << ")";
        }
    }
}

// Every mode on random pictures, against the per-pixel rules, in the baseline and the AVX2
// build; the working picture is left as it was.
TEST_P(DisplaysTest, EveryModeMatchesItsRulesOnRandomPictures) {
    std::mt19937 random(99);
    for (const bool wide : {false, true}) {
        vector_level::allow_avx2(wide);
        for (int mode = 0; mode < 8; ++mode) {
            SCOPED_TRACE(std::string(display_table[mode].name) + (wide ? " (AVX2)" : ""));
            for (int i = 0; i < kPictureSize; ++i) {
                work_picture[i] = static_cast<std::uint8_t>(random());
            }
            // The copy lets the test check that no mode changes its source picture.
            const std::vector<std::uint8_t> before(work_picture, work_picture + kPictureSize);
            clear_video();
            display_table[mode].run();
            EXPECT_TRUE(screen() == reference_screen(mode, work_picture));
            EXPECT_EQ(std::memcmp(work_picture, before.data(), kPictureSize), 0);
        }
    }
    vector_level::allow_avx2(true);
}

TEST_P(DisplaysTest, ExtraRowsNeverReachTheScreen) {
    // Sets the four rows after row 200 to 255 and fills video memory with 7. Every screen byte
    // must then read 0, so neither the filler nor those rows shows.
    std::memset(work_picture + W * 200, 255, 4 * W);
    for (int mode = 0; mode < 8; ++mode) {
        std::memset(machine().vga().video_memory(), 7, 2 * 65536);
        display_table[mode].run();
        const auto shown = screen();
        for (int i = 0; i < kScreen; ++i) {
            ASSERT_EQ(shown[i], 0) << display_table[mode].name << " at " << i;
        }
    }
}

// Whether a mode builds its picture in the spare picture or straight into video memory, the
// screen costs the bus time of the bytes written (one screen in mode 13h, two with VBE) and
// shows as a change of the picture.
TEST_P(DisplaysTest, EveryModePaysTheBusTimeOfTheScreenItWrites) {
    // The expected time is the bytes written divided by the VGA byte rate. VBE writes the screen
    // twice, so it doubles the time, and up to eight poll quanta of slack are allowed.
    const pc::Nanoseconds bytes = settings.vesa != 0 ? 2 * kScreen : kScreen;
    const pc::Nanoseconds bus_time = bytes * pc::kSecond / machine().config().vga_bytes_per_second;
    const pc::Nanoseconds slack = 8 * machine().config().poll_quantum;
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(display_table[mode].name);
        const pc::Nanoseconds start = machine().clock().now();
        const std::uint64_t changes = machine().vga().change_count();
        display_table[mode].run();
        const pc::Nanoseconds spent = machine().clock().now() - start;
        EXPECT_GE(spent, bus_time - 3);  // each write's time rounds down
        EXPECT_LE(spent, bus_time + slack);
        EXPECT_GT(machine().vga().change_count(), changes);
    }
}

// Suffixes name the two instances Mode13h and Vbe.
INSTANTIATE_TEST_SUITE_P(VgaAndVbe, DisplaysTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Vbe" : "Mode13h"; });

// With VBE, window position 0 takes the screen and then its first 1,536 bytes again at
// 64,000; window position 1 takes the rest.
TEST_F(MachineTest, VbeDisplayFillsBothWindowsWithTheScreenTwice) {
    settings.vesa = 1;
    set_graphics_mode(1);
    for (int i = 0; i < kPictureSize; ++i) {
        work_picture[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    }
    display_upwards();
    const std::uint8_t* video = machine().vga().video_memory();
    // Window 0 holds all 64,000 screen bytes and then the first 1,536 again, filling its 65,536
    // bytes.
    EXPECT_EQ(std::memcmp(video, work_picture, kScreen), 0);
    EXPECT_EQ(std::memcmp(video + 64000, work_picture, 1536), 0);
    // Window 1 starts at 65,536 with screen byte 1,536, and the display ends with that window
    // selected.
    EXPECT_EQ(std::memcmp(video + 65536, work_picture + 1536, 62464), 0);
    EXPECT_EQ(machine().vga().window_position(), 1);
}

}  // namespace
