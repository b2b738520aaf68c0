/*
 * Lists, left to right, the columns of one row of the work picture whose pixel differs from a
 * background value.
 */
#include "support/waves_fixture.h"

#include "effects/pictures.h"

namespace waves_test {

std::vector<int> changed_columns(int row, std::uint8_t background) {
    std::vector<int> columns;
    for (int x = 0; x < kPictureWidth; ++x) {
        if (work_picture[row * kPictureWidth + x] != background)
            columns.push_back(x);
    }
    return columns;
}

}  // namespace waves_test
