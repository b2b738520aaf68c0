// A constant-frame-rate YUV4MPEG2 video: 4:2:0 (C420jpeg chroma siting), full-range
// BT.601 (JPEG) colours, declared with XCOLORRANGE=FULL. A write that fails (a full disk,
// the file size limit) leaves the file cut after its last whole frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display/scanout.h"
#include "host/recording/yuv_converter.h"

namespace host {

class Y4mWriter {
  public:
    Y4mWriter() = default;
    ~Y4mWriter();
    Y4mWriter(const Y4mWriter&) = delete;
    Y4mWriter& operator=(const Y4mWriter&) = delete;

    // Width and height must be even.
    bool open(const std::string& path, int width, int height, int fps, std::string& error);
    bool is_open() const { return file_ >= 0; }
    // Writes one frame; `picture` is stretched to the video size when it differs.
    bool write_frame(const Picture& picture);
    std::uint64_t frames_written() const { return frames_; }
    bool close();
    // Why the last write or close failed ("PATH: reason"); empty when none did.
    const std::string& error() const { return error_; }

  private:
    bool write_all(const std::uint8_t* data, std::size_t size);
    void fail(int error_number);

    int file_ = -1;
    bool regular_ = false;  // a file that can be cut back (not a device)
    std::string header_;
    int width_ = 0, height_ = 0, fps_ = 0;
    std::uint64_t whole_bytes_ = 0;  // the header and the frames written whole
    std::uint64_t frames_ = 0;
    YuvConverter converter_{kFullRangeBt601};
    std::vector<std::uint8_t> frame_;  // "FRAME\n" and the planes
    std::string path_;
    std::string error_;  // empty until a write or close fails
};

}  // namespace host
