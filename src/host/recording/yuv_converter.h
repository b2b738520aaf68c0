// Pictures to 4:2:0 planes at the video's size: the picture stretched (nearest neighbour)
// as it is converted, each chroma sample from the average colour of its 2x2 block (centred
// siting). Shared by the Y4M writer and the video encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "host/display/scanout.h"
#include "host/recording/yuv_terms.h"

namespace host {

// The three planes to fill: luma at the video's size, chroma at half of it each way.
struct YuvPlanes {
    std::uint8_t* data[3];
    int stride[3];
};

class YuvConverter {
  public:
    explicit YuvConverter(const YuvMatrix& matrix) : matrix_(matrix) {}

    // Fills `planes` (`width` x `height`, both even) from `picture`; a picture without
    // pixels (or with fewer bytes than its size needs) gives black.
    void convert(const Picture& picture, int width, int height, const YuvPlanes& planes);

  private:
    struct SourceRow {
        int row = -1;
        std::vector<std::uint8_t> luma;
        std::vector<std::int32_t> u, v;  // chroma terms before the sum of four and the shift
    };
    // Source row `row`, converted unless it is one of the two held; never replaces `keep`.
    const SourceRow& source_row(const Picture& picture, int row, const SourceRow* keep = nullptr);

    YuvMatrix matrix_;
    std::vector<int> columns_;  // source column of each video column
    SourceRow rows_[2];         // the two source rows last converted
};

}  // namespace host
