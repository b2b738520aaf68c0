#include "host/y4m_writer.h"

#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Full-range BT.601 in 16.16 fixed point (rounded), as JPEG uses.
inline std::uint8_t clamp_byte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

Y4mWriter::~Y4mWriter() {
    close();
}

bool Y4mWriter::open(const std::string& path, int width, int height, int fps, std::string& error) {
    close();
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || fps <= 0) {
        error = "bad video format";
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    width_ = width;
    height_ = height;
    frames_ = 0;
    failed_ = false;
    std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n", width,
                 height, fps);
    planes_.resize(static_cast<std::size_t>(width) * height * 3 / 2);
    return true;
}

bool Y4mWriter::write_frame(const Picture& picture) {
    if (file_ == nullptr) {
        return false;
    }
    const Picture* source = &picture;
    if (picture.width != width_ || picture.height != height_) {
        stretch_picture(picture, width_, height_, scaled_);
        source = &scaled_;
    }
    const std::size_t luma_size = static_cast<std::size_t>(width_) * height_;
    std::uint8_t* y_plane = planes_.data();
    std::uint8_t* u_plane = y_plane + luma_size;
    std::uint8_t* v_plane = u_plane + luma_size / 4;
    const std::uint8_t* rgb = source->rgb.data();
    for (std::size_t i = 0; i < luma_size; ++i) {
        const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        y_plane[i] = clamp_byte((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
    }
    // Chroma of each 2x2 block from its average colour (centred siting).
    for (int y = 0; y < height_; y += 2) {
        for (int x = 0; x < width_; x += 2) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint8_t* p =
                        &rgb[(static_cast<std::size_t>(y + dy) * width_ + x + dx) * 3];
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
            }
            // Sums of four: the coefficients are scaled by 1/4 through the shift by 18.
            const std::size_t c = static_cast<std::size_t>(y / 2) * (width_ / 2) + x / 2;
            u_plane[c] = clamp_byte(((-11059 * r - 21709 * g + 32768 * b) >> 18) + 128);
            v_plane[c] = clamp_byte(((32768 * r - 27439 * g - 5329 * b) >> 18) + 128);
        }
    }
    if (std::fputs("FRAME\n", file_) < 0 ||
        std::fwrite(planes_.data(), 1, planes_.size(), file_) != planes_.size()) {
        failed_ = true;
        return false;
    }
    ++frames_;
    return true;
}

bool Y4mWriter::close() {
    if (file_ == nullptr) {
        return !failed_;
    }
    const bool ok = std::fclose(file_) == 0 && !failed_;
    file_ = nullptr;
    return ok;
}

}  // namespace host
