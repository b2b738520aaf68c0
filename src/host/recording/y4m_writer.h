// A constant-frame-rate YUV4MPEG2 video: 4:2:0 (C420jpeg chroma siting), full-range
// BT.601 (JPEG) colours, declared with XCOLORRANGE=FULL.
#pragma once

#include <cstdint>
#include <cstdio>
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
    bool is_open() const { return file_ != nullptr; }
    // Writes one frame; `picture` is stretched to the video size when it differs.
    bool write_frame(const Picture& picture);
    std::uint64_t frames_written() const { return frames_; }
    bool close();
    // Why the last write or close failed ("PATH: reason"); empty when none did.
    const std::string& error() const { return error_; }

  private:
    void fail();

    std::FILE* file_ = nullptr;
    int width_ = 0, height_ = 0;
    std::uint64_t frames_ = 0;
    YuvConverter converter_{kFullRangeBt601};
    std::vector<std::uint8_t> planes_;
    std::string path_;
    std::string error_;  // empty until a write or close fails
};

}  // namespace host
