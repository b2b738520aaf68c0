#include "host/display/picture_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/font_8x14.h"
#include "host/display/frame_layout.h"

namespace {

// A 320x200 picture in which every pixel differs from its neighbours.
host::Picture test_picture(int width, int height) {
    host::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
        picture.rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 960);
    }
    return picture;
}

host::Picture crop(const host::Picture& in, const host::Box& box) {
    host::Picture out;
    out.width = box.width;
    out.height = box.height;
    for (int y = box.y; y < box.y + box.height; ++y) {
        const auto* row = &in.rgb[(static_cast<std::size_t>(y) * in.width + box.x) * 3];
        out.rgb.insert(out.rgb.end(), row, row + static_cast<std::size_t>(box.width) * 3);
    }
    return out;
}

// The character a cell of the frame shows, read through the font: the glyph whose set and
// clear pixels match the cell's two colours; '?' when none does.
char read_cell(const host::Picture& frame, int left, int top, int scale) {
    auto pixel = [&](int x, int y) {
        const auto* p =
            &frame
                 .rgb[(static_cast<std::size_t>(top + y * scale) * frame.width + left + x * scale) *
                      3];
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    };
    for (int c = 0x20; c < 0x100; ++c) {
        std::uint32_t set = 0, clear = 0;
        bool have_set = false, have_clear = false, fits = true;
        for (int y = 0; y < 14 && fits; ++y) {
            for (int x = 0; x < 8 && fits; ++x) {
                const bool on = (font_8x14[c][y] & (0x80 >> x)) != 0;
                const std::uint32_t colour = pixel(x, y);
                std::uint32_t& seen = on ? set : clear;
                bool& have = on ? have_set : have_clear;
                fits = !have || seen == colour;
                seen = colour;
                have = true;
            }
        }
        if (fits && (!have_set || !have_clear || set != clear)) {
            return static_cast<char>(c);
        }
    }
    return '?';
}

// Every row of the panel's grid `index`, read back through the font.
std::vector<std::string> read_panel(const host::PictureFrame& stage, const host::Picture& frame,
                                    std::size_t index) {
    std::vector<std::string> rows;
    const auto& grid = stage.panel().grids().at(index);
    for (int row = 0; row < grid.rows; ++row) {
        std::string text;
        for (int column = 0; column < grid.columns; ++column) {
            text += read_cell(frame, grid.left + column * 8 * grid.scale,
                              grid.top + row * 14 * grid.scale, grid.scale);
        }
        rows.push_back(text);
    }
    return rows;
}

bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct Shape {
    const char* name;
    int width, height;
    host::Box picture;
};

const Shape kShapes[] = {
    {"1080p", 1920, 1080, {0, 0, 1440, 1080}},
    {"vertical", 1080, 1920, {0, 554, 1080, 810}},
    {"square", 1080, 1080, {0, 0, 1080, 810}},
    {"720p", 1280, 720, {0, 0, 960, 720}},
};

// In each shape the picture is the 4:3 render at the picture box's size, pixel for pixel,
// for the graphics modes and the text screen alike, and the panel never covers it.
TEST(PictureFrame, ThePictureAreaIsTheFourByThreeRenderAtItsSize) {
    host::SongDetails song;
    song.title = "Sunset Drive";
    song.artist = "The Testers";
    song.length = 200 * pc::kSecond;
    for (const Shape& shape : kShapes) {
        host::PictureFrame stage(shape.width, shape.height, true);
        ASSERT_TRUE(stage.active()) << shape.name;
        EXPECT_EQ(stage.layout().picture, shape.picture) << shape.name;
        for (const auto& [width, height] : {std::pair{320, 200}, {640, 400}, {640, 350}}) {
            const host::Picture presented = test_picture(width, height);
            const host::Picture& frame =
                stage.apply(presented, host::PanelMoment{&song, 61 * pc::kSecond});
            ASSERT_EQ(frame.width, shape.width);
            ASSERT_EQ(frame.height, shape.height);
            host::Picture four_by_three;
            host::stretch_picture(presented, shape.picture.width, shape.picture.height,
                                  four_by_three);
            EXPECT_TRUE(crop(frame, shape.picture).rgb == four_by_three.rgb)
                << shape.name << " " << width << "x" << height;
        }
    }
}

// Title, artist and time read back from the panel's pixels through the font, in every shape
// (the vertical frame has them above and below the picture); the bar grows with the time.
TEST(PictureFrame, ThePanelShowsTitleArtistAndTime) {
    host::SongDetails song;
    song.title = "Sunset Drive";
    song.artist = "The Testers";
    song.album = "Night Roads";
    song.track = 7;
    song.length = 200 * pc::kSecond;
    for (const Shape& shape : kShapes) {
        host::PictureFrame stage(shape.width, shape.height, true);
        const host::Picture presented = test_picture(320, 200);
        const host::Picture& frame =
            stage.apply(presented, host::PanelMoment{&song, 61 * pc::kSecond});
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < stage.layout().panels.size(); ++i) {
            const std::vector<std::string> box = read_panel(stage, frame, i);
            rows.insert(rows.end(), box.begin(), box.end());
        }
        EXPECT_TRUE(shows(rows, "Sunset Drive")) << shape.name;
        EXPECT_TRUE(shows(rows, "The Testers")) << shape.name;
        EXPECT_TRUE(shows(rows, "Track 7 \xFA Night Roads")) << shape.name;
        EXPECT_TRUE(shows(rows, "1:01 / 3:20")) << shape.name;
        EXPECT_TRUE(shows(rows, "Now Playing")) << shape.name;

        // A second later the time changes, and the bar reaches further.
        auto green = [](const host::Picture& picture) {
            int count = 0;
            for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
                count += picture.rgb[i] == 0x55 && picture.rgb[i + 1] == 0xFF &&
                         picture.rgb[i + 2] == 0x55;
            }
            return count;
        };
        const int before = green(frame);
        const host::Picture& later =
            stage.apply(presented, host::PanelMoment{&song, 150 * pc::kSecond});
        rows.clear();
        for (std::size_t i = 0; i < stage.layout().panels.size(); ++i) {
            const std::vector<std::string> box = read_panel(stage, later, i);
            rows.insert(rows.end(), box.begin(), box.end());
        }
        EXPECT_TRUE(shows(rows, "2:30 / 3:20")) << shape.name;
        EXPECT_GT(green(later), before) << shape.name;
    }
}

// --no-panel, and a frame before any song: the panel is black; the picture is still there.
TEST(PictureFrame, APanelLeftOutIsBlack) {
    host::SongDetails song;
    song.title = "Sunset Drive";
    for (const bool panel : {false, true}) {
        host::PictureFrame stage(1920, 1080, panel);
        const host::Picture presented = test_picture(320, 200);
        const host::PanelMoment moment{panel ? nullptr : &song, 0};
        const host::Picture& frame = stage.apply(presented, moment);
        const host::Picture side = crop(frame, stage.layout().panels.at(0));
        EXPECT_EQ(std::count(side.rgb.begin(), side.rgb.end(), 0),
                  static_cast<long>(side.rgb.size()));
    }
}

// A 4:3 size is passed through: the output stretches the picture as before.
TEST(PictureFrame, FourByThreeSizesPassThePictureUntouched) {
    for (const auto& [width, height] : {std::pair{640, 480}, {1280, 960}, {1920, 1440}}) {
        host::PictureFrame stage(width, height, true);
        EXPECT_FALSE(stage.active());
        const host::Picture presented = test_picture(320, 200);
        EXPECT_EQ(&stage.apply(presented, {}), &presented);
    }
}

// Long titles wrap onto a second line and are cut with "..."; the text never leaves the
// frame's box.
TEST(PictureFrame, LongTitlesWrapAndAreCut) {
    host::SongDetails song;
    song.title = "A Very Long Title That Goes On And On Well Past The Edge Of Any Panel Box";
    host::PictureFrame stage(1920, 1080, true);
    const host::Picture& frame = stage.apply(test_picture(320, 200), host::PanelMoment{&song, 0});
    const std::vector<std::string> rows = read_panel(stage, frame, 0);
    EXPECT_TRUE(shows(rows, "A Very Long Title That"));
    EXPECT_TRUE(shows(rows, "..."));
    for (const std::string& row : rows) {
        EXPECT_TRUE(row.front() == '\xBA' || row.front() == '\xC9' || row.front() == '\xC8') << row;
    }
}

}  // namespace
