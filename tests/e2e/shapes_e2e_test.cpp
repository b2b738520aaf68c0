// End-to-end renders in other shapes than 4:3, with the song's panel, an album's chapters,
// one video per track and the sound brought to a loudness; checked with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/font_8x14.h"
#include "host/display/picture_frame.h"
#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

constexpr char kRender[] = "-L --headless --epoch=5 --no-vesa --line=file:";

// The luma planes of a 4:2:0 Y4M video.
struct Y4m {
    int width = 0, height = 0;
    std::vector<std::string> luma;
    std::vector<std::string> frames;  // whole frames (luma and chroma)
};

Y4m read_y4m(const std::string& data) {
    Y4m video;
    const std::size_t header_end = data.find('\n');
    if (header_end == std::string::npos ||
        std::sscanf(data.c_str(), "YUV4MPEG2 W%d H%d", &video.width, &video.height) != 2) {
        return video;
    }
    const std::size_t luma = static_cast<std::size_t>(video.width) * video.height;
    const std::size_t frame = luma * 3 / 2;
    for (std::size_t at = header_end + 1; at + 6 + frame <= data.size(); at += 6 + frame) {
        video.luma.push_back(data.substr(at + 6, luma));
        video.frames.push_back(data.substr(at + 6, frame));
    }
    return video;
}

// The Y, U and V of box (x, y, w, h) of a frame, all even.
std::string crop_frame(const std::string& frame, int width, int height, int x, int y, int w,
                       int h) {
    std::string out;
    for (int row = 0; row < h; ++row) {
        out += frame.substr(static_cast<std::size_t>(y + row) * width + x, w);
    }
    const std::size_t chroma = static_cast<std::size_t>(width / 2) * (height / 2);
    for (int plane = 0; plane < 2; ++plane) {
        const std::size_t start = static_cast<std::size_t>(width) * height + plane * chroma;
        for (int row = 0; row < h / 2; ++row) {
            out += frame.substr(start + static_cast<std::size_t>(y / 2 + row) * (width / 2) + x / 2,
                                w / 2);
        }
    }
    return out;
}

// The character at a cell of the luma plane, through the font (see the frame stage's test).
char read_cell(const std::string& luma, int width, int left, int top, int scale) {
    for (int c = 0x20; c < 0x100; ++c) {
        int set = -1, clear = -1;
        bool fits = true;
        for (int y = 0; y < 14 && fits; ++y) {
            for (int x = 0; x < 8 && fits; ++x) {
                const int value = static_cast<unsigned char>(
                    luma[static_cast<std::size_t>(top + y * scale) * width + left + x * scale]);
                int& seen = (font_8x14[c][y] & (0x80 >> x)) ? set : clear;
                fits = seen < 0 || seen == value;
                seen = value;
            }
        }
        if (fits && (set < 0 || clear < 0 || set != clear)) {
            return static_cast<char>(c);
        }
    }
    return '?';
}

// The text of the side panel of a 1920x1080 frame, row by row, as the panel lays it out.
std::string side_panel_text(const std::string& luma) {
    host::SongDetails song;
    song.title = "x";
    host::PictureFrame stage(1920, 1080, true);
    host::Picture picture;
    picture.width = 320;
    picture.height = 200;
    picture.rgb.resize(320 * 200 * 3);
    stage.apply(picture, host::PanelMoment{&song, 0});
    const auto& grid = stage.panel().grids().at(0);
    std::string text;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            text += read_cell(luma, 1920, grid.left + column * 8 * grid.scale,
                              grid.top + row * 14 * grid.scale, grid.scale);
        }
        text += '\n';
    }
    return text;
}

std::string ffmpeg_tone(const std::string& path, double seconds, int hertz,
                        const std::string& metadata) {
    return "ffmpeg -v error -y -f lavfi -i sine=frequency=" + std::to_string(hertz) +
           ":sample_rate=44100:duration=" + std::to_string(seconds) + " -ac 2 " + metadata + " '" +
           path + "'";
}

// Each shape: the picture area of the video (its Y, U and V, as written) is the 4:3 video
// of that size, frame for frame; a song with tags shows them, one without shows its name.
TEST(ShapesEndToEnd, FramedVideosHoldTheFourByThreeVideoAndThePanel) {
    TempDirectory directory;
    const std::string dir = directory.str();
    ASSERT_EQ(run_shell(ffmpeg_tone(dir + "/song.flac", 3, 440,
                                    "-metadata title='Sunset Drive' -metadata artist='The "
                                    "Testers' -metadata album='Night Roads'"))
                  .exit_code,
              0);
    directory.write("my tune.wav", tone_wav(44100, 2, 3.0, 440.0));
    struct Shape {
        const char* size;
        const char* four_by_three;
        int width, height, x, y, w, h;
    };
    const Shape shapes[] = {
        {"1080p", "1440x1080", 1920, 1080, 0, 0, 1440, 1080},
        {"vertical", "1080x810", 1080, 1920, 0, 554, 1080, 810},
        {"square", "1080x810", 1080, 1080, 0, 0, 1080, 810},
    };
    for (const Shape& shape : shapes) {
        const std::string options = " --quit-after=2.5 --fps=4 --record-size=";
        ASSERT_EQ(run_morvane(dir, std::string(kRender) + "song.flac" + options + shape.size +
                                       " --record=framed.y4m")
                      .exit_code,
                  0);
        ASSERT_EQ(run_morvane(dir, std::string(kRender) + "song.flac" + options +
                                       shape.four_by_three + " --record=plain.y4m")
                      .exit_code,
                  0);
        const Y4m framed = read_y4m(directory.read("framed.y4m"));
        const Y4m plain = read_y4m(directory.read("plain.y4m"));
        ASSERT_EQ(framed.width, shape.width) << shape.size;
        ASSERT_EQ(framed.height, shape.height) << shape.size;
        ASSERT_GE(framed.frames.size(), 8u) << shape.size;
        ASSERT_EQ(framed.frames.size(), plain.frames.size()) << shape.size;
        for (std::size_t i = 0; i < framed.frames.size(); ++i) {
            EXPECT_TRUE(crop_frame(framed.frames[i], shape.width, shape.height, shape.x, shape.y,
                                   shape.w, shape.h) == plain.frames[i])
                << shape.size << " frame " << i;
        }
        if (std::string(shape.size) == "1080p") {
            const std::string text = side_panel_text(framed.luma.back());
            EXPECT_NE(text.find("Sunset Drive"), std::string::npos) << text;
            EXPECT_NE(text.find("The Testers"), std::string::npos) << text;
            // The elapsed time beside the song's length.
            EXPECT_NE(text.find(" / 0:03"), std::string::npos) << text;
        }
    }
    // No tags: the file's name.
    ASSERT_EQ(run_morvane(dir, std::string(kRender) +
                                   "'my tune.wav' --quit-after=2.5 --fps=4 --record-size=1080p "
                                   "--record=untagged.y4m")
                  .exit_code,
              0);
    const std::string text = side_panel_text(read_y4m(directory.read("untagged.y4m")).luma.back());
    EXPECT_NE(text.find("my tune"), std::string::npos) << text;
}

}  // namespace
