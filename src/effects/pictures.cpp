#include "effects/pictures.h"

#include <cstring>

namespace {
// 16 spare bytes after each picture: a few effects read one pixel past row 203 when their
// neighbour rule reaches over the last row's end.
alignas(64) std::uint8_t picture_a[kPictureSize + 16];
alignas(64) std::uint8_t picture_b[kPictureSize + 16];
}  // namespace

std::uint8_t* work_picture = picture_a;
std::uint8_t* spare_picture = picture_b;

void swap_pictures() {
    std::uint8_t* const old_work = work_picture;
    work_picture = spare_picture;
    spare_picture = old_work;
}

void reset_pictures() {
    std::memset(picture_a, 0, sizeof picture_a);
    std::memset(picture_b, 0, sizeof picture_b);
    work_picture = picture_a;
    spare_picture = picture_b;
}
