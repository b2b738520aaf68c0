// The window's first size on a given screen.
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

}  // namespace
