/*
 * Saves a rendered RGB picture as an 8-bit PNG through libpng, writing to a side file that is
 * renamed into place only when complete, and picks unused timestamped names for screenshots.
 */
#include "host/recording/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace host {
namespace {

// Writes the PNG into `file`; false (with a message naming `path`) when it cannot.
bool write_png_file(std::FILE* file, const std::string& path, const Picture& picture,
                    std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is made only when the write struct was; a null from either call leads to the
    // out-of-memory branch.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // libpng reports errors by jumping back here; both structs are freed, and write_png then
    // removes the side file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = path + ": PNG write failed";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        // Rows lie width * 3 bytes apart with no padding between them.
        png_write_row(png, const_cast<png_bytep>(
                               &picture.rgb[static_cast<std::size_t>(y) * picture.width * 3]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
    // The size check keeps every row the writer reads inside rgb: a 2x2 picture needs at least 12
    // bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) {
        error = "empty picture";
        return false;
    }
    // Written under a name of its own and renamed when whole: whoever watches the folder
    // never sees half a picture, and a failed write leaves nothing behind.
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool written = write_png_file(file, path, picture, error);
    if (written && std::fflush(file) != 0) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    // The file is always closed. Its error replaces the message only when nothing failed before,
    // so the first cause is the one reported.
    if (std::fclose(file) != 0 && written) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    if (written && std::rename(partial.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    if (!written) {
        // The side file is removed on any failure, including a failed rename.
        std::remove(partial.c_str());
    }
    return written;
}

std::string screenshot_path(const std::string& directory, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "morvane-%Y%m%d-%H%M%S", &local);
    // An empty directory means the working directory.
    const std::filesystem::path folder(directory.empty() ? "." : directory);
    std::filesystem::path path = folder / (std::string(stamp) + ".png");
    // Counts up from 2 until a free name is found, so a second shot in the same second gets "-2".
    for (int n = 2; std::filesystem::exists(path); ++n) {
        path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    }
    return path.string();
}

}  // namespace host
