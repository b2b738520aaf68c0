// Where F12 puts its screenshots: the pictures folder the desktop names.
#include "host/program/pictures_directory.h"

#include <gtest/gtest.h>

namespace {

TEST(PicturesDirectory, TheFolderTheDesktopNames) {
    const struct {
        const char* variable;
        const char* user_dirs;
        const char* folder;
    } cases[] = {
        {"", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ada/Pictures"},
        {"",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ada/Bilder"},
        {"", "  XDG_PICTURES_DIR=\"/srv/pics\"  \r\n", "/srv/pics"},
        {"", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ada/B"},
        {"/data/shots", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/data/shots"},
        {"$HOME/Env", "", "/home/ada/Env"},
        {"", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},     // not absolute: no folder
        {"", "XDG_PICTURES_DIR=\"$HOMEWARD/x\"\n", ""},  // not $HOME
        {"relative", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::named_pictures_directory(c.variable, c.user_dirs, "/home/ada"), c.folder)
            << c.variable << " | " << c.user_dirs;
    }
}

TEST(PicturesDirectory, FallsBackToAFolderThatExists) {
    // A named folder that does not exist is passed over; the answer is always absolute.
    setenv("XDG_PICTURES_DIR", "/nonexistent-morvane-pictures", 1);
    const std::string folder = host::pictures_directory();
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_NE(folder, "/nonexistent-morvane-pictures");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
}

}  // namespace
