/*
 * Fits an RGB cover into a box, keeping its aspect ratio. Each output pixel is the rounded average
 * of the rectangle of source pixels that maps onto it; when the cover is enlarged, single source
 * pixels repeat.
 */
#include "host/display/cover_scaler.h"

#include <algorithm>
#include <cstdint>

namespace host {

void scale_cover(const Picture& cover, int max_width, int max_height, Picture& out) {
    out = Picture{};
    // A pixel buffer shorter than width x height x 3 is refused, so the loops below never read
    // past it; out stays an empty Picture.
    if (cover.width <= 0 || cover.height <= 0 || max_width <= 0 || max_height <= 0 ||
        cover.rgb.size() < static_cast<std::size_t>(cover.width) * cover.height * 3) {
        return;
    }
    // The width fills the box first; if that makes the picture too tall, the height fills it
    // instead. E.g. 600x400 into 300x300 gives 300x200, and 400x600 into 300x300 gives 200x300.
    int width = max_width;
    int height = static_cast<int>(std::int64_t{cover.height} * width / cover.width);
    if (height > max_height) {
        height = max_height;
        width = static_cast<int>(std::int64_t{cover.width} * height / cover.height);
    }
    // A very thin cover can round one side down to 0, so each side is kept at least 1 pixel.
    out.width = std::max(width, 1);
    out.height = std::max(height, 1);
    width = out.width;
    height = out.height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Source rows [y0, y1) and columns [x0, x1) make output pixel (x, y); at least one.
        const int y0 = static_cast<int>(std::int64_t{y} * cover.height / height);
        const int y1 =
            std::max(y0 + 1, static_cast<int>(std::int64_t{y + 1} * cover.height / height));
        std::uint8_t* pixel = &out.rgb[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(std::int64_t{x} * cover.width / width);
            const int x1 =
                std::max(x0 + 1, static_cast<int>(std::int64_t{x + 1} * cover.width / width));
            std::uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* in =
                    &cover.rgb[(static_cast<std::size_t>(sy) * cover.width + x0) * 3];
                for (int sx = x0; sx < x1; ++sx) {
                    sum[0] += *in++;
                    sum[1] += *in++;
                    sum[2] += *in++;
                }
            }
            const auto count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            // Adding half the count before dividing rounds the average to the nearest value
            // instead of down.
            for (const std::uint32_t channel : sum) {
                *pixel++ = static_cast<std::uint8_t>((channel + count / 2) / count);
            }
        }
    }
}

}  // namespace host
