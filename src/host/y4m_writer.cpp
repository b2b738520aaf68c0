/*
 * Writes YUV4MPEG2 video: open checks the size, writes the stream header and sizes one frame's
 * buffer. Each write_frame stretches an RGB picture to that size, converts it to full-range 4:2:0
 * planes in the buffer and appends them after a FRAME line. A failed write is remembered, and
 * close reports it.
 */
#include "host/y4m_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Full-range BT.601 in 16.16 fixed point (rounded), as JPEG uses.
inline std::uint8_t clamp_byte(int v) {
    // Results of the fixed-point sums can fall outside 0..255, so they are cut to the byte range.
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

Y4mWriter::~Y4mWriter() {
    close();
}

bool Y4mWriter::open(const std::string& path, int width, int height, int fps, std::string& error) {
    // An open file is closed first, so a writer can be reused for a new file.
    close();
    // Width and height must be even, because each chroma sample covers a 2x2 block and the loops
    // read pixel x+1 and row y+1.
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
    // One luma byte per pixel plus two quarter-size chroma planes: 640x480 gives 307200 + 2 x
    // 76800 = 460800 bytes.
    planes_.resize(static_cast<std::size_t>(width) * height * 3 / 2);
    return true;
}

bool Y4mWriter::write_frame(const Picture& picture) {
    if (file_ == nullptr) {
        return false;
    }
    const std::size_t luma_size = static_cast<std::size_t>(width_) * height_;
    std::uint8_t* y_plane = planes_.data();
    std::uint8_t* u_plane = y_plane + luma_size;
    std::uint8_t* v_plane = u_plane + luma_size / 4;
    // A missing or short picture still yields a frame, black (luma 0, chroma 128), so the frame
    // count keeps pace.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) {
        std::fill(y_plane, u_plane, std::uint8_t{0});
        std::fill(u_plane, planes_.data() + planes_.size(), std::uint8_t{128});
    } else {
        // The picture is stretched to the video size (nearest neighbour) as it is converted:
        // each output pixel reads its source pixel through these column offsets.
        columns_.resize(static_cast<std::size_t>(width_));
        for (int x = 0; x < width_; ++x) {
            // Byte offset of each output column's source pixel: a 320-wide picture in 640-wide
            // video maps x=5 to pixel 2, offset 6.
            columns_[static_cast<std::size_t>(x)] =
                static_cast<std::size_t>(x * picture.width / width_) * 3;
        }
        const auto source_row = [&](int y) {
            return &picture.rgb[static_cast<std::size_t>(y * picture.height / height_) *
                                picture.width * 3];
        };
        const auto luma = [](const std::uint8_t* p) {
            // The weights sum to 65536, so white (255,255,255) gives (16711680 + 32768) >> 16 =
            // 255.
            return clamp_byte((19595 * p[0] + 38470 * p[1] + 7471 * p[2] + 32768) >> 16);
        };
        for (int y = 0; y < height_; y += 2) {
            const std::uint8_t* top = source_row(y);
            const std::uint8_t* bottom = source_row(y + 1);
            std::uint8_t* y_top = y_plane + static_cast<std::size_t>(y) * width_;
            std::uint8_t* y_bottom = y_top + width_;
            const std::size_t c = static_cast<std::size_t>(y / 2) * (width_ / 2);
            for (int x = 0; x < width_; x += 2) {
                const std::size_t left = columns_[static_cast<std::size_t>(x)];
                const std::size_t right = columns_[static_cast<std::size_t>(x) + 1];
                const std::uint8_t* p[4] = {top + left, top + right, bottom + left, bottom + right};
                y_top[x] = luma(p[0]);
                y_top[x + 1] = luma(p[1]);
                y_bottom[x] = luma(p[2]);
                y_bottom[x + 1] = luma(p[3]);
                // Chroma of each 2x2 block from its average colour (centred siting). Sums of
                // four: the coefficients are scaled by 1/4 through the shift by 18.
                const int r = p[0][0] + p[1][0] + p[2][0] + p[3][0];
                const int g = p[0][1] + p[1][1] + p[2][1] + p[3][1];
                const int b = p[0][2] + p[1][2] + p[2][2] + p[3][2];
                // For grey the weights cancel (-11059 - 21709 + 32768 = 0), so both chroma bytes
                // come out 128.
                u_plane[c + static_cast<std::size_t>(x / 2)] =
                    clamp_byte(((-11059 * r - 21709 * g + 32768 * b) >> 18) + 128);
                v_plane[c + static_cast<std::size_t>(x / 2)] =
                    clamp_byte(((32768 * r - 27439 * g - 5329 * b) >> 18) + 128);
            }
        }
    }
    // A failed write marks the writer failed, and close then returns false even if fclose
    // succeeds.
    if (std::fputs("FRAME\n", file_) < 0 ||
        std::fwrite(planes_.data(), 1, planes_.size(), file_) != planes_.size()) {
        failed_ = true;
        return false;
    }
    ++frames_;
    return true;
}

// With no file open, close reports the failure state of the last file, so a repeated close gives
// the same answer.
bool Y4mWriter::close() {
    if (file_ == nullptr) {
        return !failed_;
    }
    const bool ok = std::fclose(file_) == 0 && !failed_;
    file_ = nullptr;
    return ok;
}

}  // namespace host
