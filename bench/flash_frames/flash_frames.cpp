// Runs the flash check over raw RGB frames on standard input (WIDTHxHEIGHT, 3 bytes a
// pixel, FPS frames a second), for videos made elsewhere, such as ffmpeg's output:
//   ffmpeg -i in.mp4 -vf scale=320:200:flags=neighbor -f rawvideo -pix_fmt rgb24 - |
//       morvane_flash_frames 320x200 30
// Prints the check's line; with a third argument, writes the JSON report there.
#include <cstdio>
#include <fstream>
#include <string>

#include "host/picture/flash_check.h"
#include "host/picture/flash_report.h"

int main(int argc, char** argv) {
    int width = 0, height = 0, fps = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 ||
        std::sscanf(argv[2], "%d", &fps) != 1 || width <= 0 || height <= 0 || fps <= 0) {
        std::fprintf(stderr,
                     "usage: morvane_flash_frames WIDTHxHEIGHT FPS [REPORT.json] < rgb24\n");
        return 2;
    }
    host::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    host::FlashCheck check;
    for (std::int64_t frame = 0;
         std::fread(picture.rgb.data(), 1, picture.rgb.size(), stdin) == picture.rgb.size();
         ++frame) {
        check.pass(picture, frame * pc::kSecond / fps);
    }
    std::printf("%s\n",
                host::flash_summary_line(host::summarise(check.analyser()), false, 0).c_str());
    if (argc > 3) {
        std::ofstream(argv[3]) << host::flash_report_json(check.analyser());
    }
    return 0;
}
