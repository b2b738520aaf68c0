// The window's first size on a given screen, and where the picture goes in it.
#include <gtest/gtest.h>

#include "host/window/window.h"

namespace {

TEST(WindowSize, LargestMultipleOf320x240WithinThreeQuartersOfTheScreen) {
    const struct {
        int screen_width, screen_height;
        int width, height;
    } cases[] = {
        {1920, 1080, 960, 720},   // 810 rows comfortable: three times
        {2560, 1440, 1280, 960},  // 1080 rows: exactly four times
        {3840, 2160, 1920, 1440}, {1366, 768, 640, 480},
        {1024, 768, 640, 480},    {800, 600, 320, 240},
        {640, 480, 320, 240},     {320, 200, 320, 240},  // never below one multiple
        {1080, 1920, 960, 720},                          // a portrait screen: its width limits
        {0, 0, 640, 480},                                // size unknown
    };
    for (const auto& c : cases) {
        const host::WindowSize size = host::default_window_size(c.screen_width, c.screen_height);
        EXPECT_EQ(size.width, c.width) << c.screen_width << "x" << c.screen_height;
        EXPECT_EQ(size.height, c.height) << c.screen_width << "x" << c.screen_height;
    }
}

TEST(PictureBox, TheLargest43AreaThatFitsCentred) {
    const struct {
        int w, h;
        host::PictureBox box;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {960, 720, {0, 0, 960, 720}},        // whole windows
        {1920, 1080, {240, 0, 1440, 1080}},  // full screen
        {2560, 1440, {320, 0, 1920, 1440}},
        {1300, 1000, {0, 12, 1300, 975}},
        {1500, 400, {483, 0, 533, 400}},  // a wide strip: 533x400, not 320x240
        {400, 400, {0, 50, 400, 300}},
        {300, 240, {0, 7, 300, 225}},
        {1080, 1920, {0, 555, 1080, 810}},  // portrait
        {0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const host::PictureBox box = host::picture_box(c.w, c.h);
        EXPECT_EQ(box.x, c.box.x) << c.w << "x" << c.h;
        EXPECT_EQ(box.y, c.box.y) << c.w << "x" << c.h;
        EXPECT_EQ(box.width, c.box.width) << c.w << "x" << c.h;
        EXPECT_EQ(box.height, c.box.height) << c.w << "x" << c.h;
    }
}

}  // namespace
