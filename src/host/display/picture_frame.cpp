/*
 * Builds the output frame once in the constructor. Each apply lets the song panel draw into the
 * panel boxes, then writes the presented picture into the picture box by nearest-neighbour
 * scaling. The returned frame is the same buffer every call.
 */
#include "host/display/picture_frame.h"

#include <algorithm>
#include <cstdint>

namespace host {

PictureFrame::PictureFrame(int width, int height, bool panel)
    : width_(width), height_(height), panel_on_(panel), layout_(frame_layout(width, height)) {
    // Only a non-4:3 output gets a frame buffer; otherwise apply hands back its input and frame_
    // stays empty.
    if (active()) {
        frame_.width = width;
        frame_.height = height;
        frame_.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    }
}

const Picture& PictureFrame::apply(const Picture& presented, const PanelMoment& moment) {
    if (!active()) {
        return presented;
    }
    // The panel is drawn on every call; when it is off, an empty moment is passed.
    panel_.draw(panel_on_ ? moment : PanelMoment{}, layout_.panels, frame_);
    // The picture box: the same nearest-neighbour stretch as stretch_picture, written in place.
    const Box& box = layout_.picture;
    // An empty presented picture blacks the picture box, since there is no source to scale and the
    // column division below would use a zero width.
    if (presented.width <= 0 || presented.height <= 0) {
        for (int y = box.y; y < box.y + box.height; ++y) {
            std::fill_n(&frame_.rgb[(static_cast<std::size_t>(y) * width_ + box.x) * 3],
                        static_cast<std::size_t>(box.width) * 3, std::uint8_t{0});
        }
        return frame_;
    }
    // The picture box never changes, so the column map depends only on the presented width and is
    // rebuilt only when that width changes.
    if (source_width_ != presented.width) {
        source_width_ = presented.width;
        source_x_.resize(static_cast<std::size_t>(box.width));
        for (int x = 0; x < box.width; ++x) {
            source_x_[static_cast<std::size_t>(x)] = x * presented.width / box.width;
        }
    }
    int previous_source_y = -1;
    for (int y = 0; y < box.height; ++y) {
        const int source_y = y * presented.height / box.height;
        std::uint8_t* out = &frame_.rgb[(static_cast<std::size_t>(box.y + y) * width_ + box.x) * 3];
        // Output rows that show the same source row copy the row just written. E.g. 200 source
        // rows in a 1080-row box repeat each row five or six times.
        if (source_y == previous_source_y) {
            std::copy_n(out - static_cast<std::size_t>(width_) * 3,
                        static_cast<std::size_t>(box.width) * 3, out);
            continue;
        }
        previous_source_y = source_y;
        const std::uint8_t* in =
            &presented.rgb[static_cast<std::size_t>(source_y) * presented.width * 3];
        for (int x = 0; x < box.width; ++x) {
            const std::uint8_t* pixel = in + source_x_[static_cast<std::size_t>(x)] * 3;
            *out++ = pixel[0];
            *out++ = pixel[1];
            *out++ = pixel[2];
        }
    }
    return frame_;
}

}  // namespace host
