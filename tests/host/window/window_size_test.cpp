// The window's first size on a given screen, and where the picture lies in a window.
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

TEST(WindowSize, PictureFillsAWindowOfTheDefaultSize) {
    const struct {
        int width, height;
        host::PictureBox box;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},
        {1000, 720, {20, 0, 960, 720}},  // centred on black
        {1920, 1080, {320, 60, 1280, 960}},
        {300, 240, {0, 7, 300, 225}},  // smaller than 320x240: any 4:3 size
    };
    for (const auto& c : cases) {
        const host::PictureBox box = host::picture_box(c.width, c.height);
        EXPECT_EQ(box.x, c.box.x) << c.width << "x" << c.height;
        EXPECT_EQ(box.y, c.box.y) << c.width << "x" << c.height;
        EXPECT_EQ(box.width, c.box.width) << c.width << "x" << c.height;
        EXPECT_EQ(box.height, c.box.height) << c.width << "x" << c.height;
    }
}

}  // namespace
