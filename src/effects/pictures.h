// The working picture and the spare picture: 320 x 204 bytes each, exchanged by handle.
#pragma once

#include <cstdint>

constexpr int kPictureWidth = 320;
constexpr int kPictureRows = 204;
constexpr int kVisibleRows = 200;
constexpr int kPictureSize = kPictureWidth * kPictureRows;  // 65,280 bytes

extern std::uint8_t* work_picture;
extern std::uint8_t* spare_picture;

void swap_pictures();
// Both pictures back to zero and the handles to their start-up order (tests start clean).
void reset_pictures();
