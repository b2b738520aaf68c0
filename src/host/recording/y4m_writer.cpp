/*
 * Writes a YUV4MPEG2 stream through a raw file descriptor. open validates the format, builds the
 * stream header and a reusable frame buffer that starts with "FRAME\n", and fails when the file
 * size limit cannot hold the header plus one frame. write_frame converts each picture straight
 * into that buffer's planes and writes the header only before the first frame. whole_bytes_ counts
 * the bytes written whole, so a failed write can cut a regular file back to it. Once error_ is
 * set, later write_frame calls fail and close returns false until the next open clears it.
 */
#include "host/recording/y4m_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/recording/file_size_limit.h"

namespace host {
namespace {

constexpr char kFrameHeader[] = "FRAME\n";
// sizeof counts the terminating null, so this is 6.
constexpr std::size_t kFrameHeaderSize = sizeof kFrameHeader - 1;

}  // namespace

Y4mWriter::~Y4mWriter() {
    close();
}

bool Y4mWriter::open(const std::string& path, int width, int height, int fps, std::string& error) {
    close();
    // 4:2:0 chroma halves both dimensions, so odd sizes would leave a pixel row or column without
    // chroma.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || fps <= 0) {
        error = "bad video format";
        return false;
    }
    char header[128];
    const int header_size = std::snprintf(
        header, sizeof header, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n", width,
        height, fps);
    // snprintf returns the length it needed, so a value of sizeof header or more means the header
    // was cut short.
    if (header_size <= 0 || static_cast<std::size_t>(header_size) >= sizeof header) {
        error = "bad video format";
        return false;
    }
    // For 640x480: 6 + 307200 * 3 / 2 = 460806 bytes per frame.
    const std::size_t frame_size =
        kFrameHeaderSize + static_cast<std::size_t>(width) * height * 3 / 2;
    const std::uint64_t limit = file_size_limit();
    // A limit of 0 skips this check.
    if (limit != 0 && static_cast<std::uint64_t>(header_size) + frame_size > limit) {
        error = path + ": " + file_too_large_text(limit) + ": no room for one frame";
        return false;
    }
    file_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file_ < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    width_ = width;
    height_ = height;
    fps_ = fps;
    frames_ = 0;
    whole_bytes_ = 0;
    error_.clear();
    header_ = header;
    frame_.assign(frame_size, 0);
    std::memcpy(frame_.data(), kFrameHeader, kFrameHeaderSize);
    struct stat status {};
    regular_ = fstat(file_, &status) == 0 && S_ISREG(status.st_mode);
    return true;
}

bool Y4mWriter::write_frame(const Picture& picture) {
    if (file_ < 0 || !error_.empty()) {
        return false;
    }
    const std::size_t luma_size = static_cast<std::size_t>(width_) * height_;
    std::uint8_t* const y_plane = frame_.data() + kFrameHeaderSize;
    std::uint8_t* const u_plane = y_plane + luma_size;
    // Planes are packed without padding: Y is width x height, U and V are a quarter of that each.
    // For 640x480, U starts 307200 bytes after Y and V 76800 bytes after U.
    std::uint8_t* const v_plane = u_plane + luma_size / 4;
    converter_.convert(picture, width_, height_,
                       YuvPlanes{{y_plane, u_plane, v_plane}, {width_, width_ / 2, width_ / 2}});
    // The stream header goes with the first frame.
    const bool written =
        (whole_bytes_ > 0 ||
         write_all(reinterpret_cast<const std::uint8_t*>(header_.data()), header_.size())) &&
        write_all(frame_.data(), frame_.size());
    // write_all has already set error_, so later writes are refused.
    if (!written) {
        // Nothing of a frame written in part: the file ends after the last whole one.
        if (regular_ && ftruncate(file_, static_cast<off_t>(whole_bytes_)) != 0) {
            error_ += "; its last frame is incomplete";
        }
        return false;
    }
    // The header is counted once, with the first frame, matching when it was written.
    whole_bytes_ += (frames_ == 0 ? header_.size() : 0) + frame_.size();
    ++frames_;
    return true;
}

bool Y4mWriter::close() {
    if (file_ < 0) {
        return error_.empty();
    }
    // A close error is recorded only if nothing failed before, so the first failure's message is
    // kept.
    if (::close(file_) != 0 && error_.empty()) {
        fail(errno);
    }
    file_ = -1;
    return error_.empty();
}

bool Y4mWriter::write_all(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(file_, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is reported as EIO instead of being retried forever.
        if (written <= 0) {
            fail(written < 0 ? errno : EIO);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void Y4mWriter::fail(int error_number) {
    // EFBIG means the file size limit was reached, so it is reported with that limit's text.
    const std::string reason = error_number == EFBIG ? file_too_large_text(file_size_limit())
                                                     : std::strerror(error_number);
    error_ = path_ + ": " + reason + video_end_text(frames_, fps_);
}

}  // namespace host
