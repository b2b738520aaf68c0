#include "host/recording/y4m_writer.h"

#include <cerrno>
#include <cstring>

namespace host {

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
    path_ = path;
    width_ = width;
    height_ = height;
    frames_ = 0;
    error_.clear();
    std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n", width,
                 height, fps);
    planes_.resize(static_cast<std::size_t>(width) * height * 3 / 2);
    return true;
}

bool Y4mWriter::write_frame(const Picture& picture) {
    if (file_ == nullptr) {
        return false;
    }
    const std::size_t luma_size = static_cast<std::size_t>(width_) * height_;
    std::uint8_t* const y_plane = planes_.data();
    std::uint8_t* const u_plane = y_plane + luma_size;
    std::uint8_t* const v_plane = u_plane + luma_size / 4;
    converter_.convert(picture, width_, height_,
                       YuvPlanes{{y_plane, u_plane, v_plane}, {width_, width_ / 2, width_ / 2}});
    if (std::fputs("FRAME\n", file_) < 0 ||
        std::fwrite(planes_.data(), 1, planes_.size(), file_) != planes_.size()) {
        fail();
        return false;
    }
    ++frames_;
    return true;
}

bool Y4mWriter::close() {
    if (file_ == nullptr) {
        return error_.empty();
    }
    if (std::fclose(file_) != 0 && error_.empty())
        fail();
    file_ = nullptr;
    return error_.empty();
}

void Y4mWriter::fail() {
    error_ = path_ + ": " + std::strerror(errno);
}

}  // namespace host
