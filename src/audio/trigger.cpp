/*
 * Scans a raw byte block at a fixed stride for a rising crossing of `level`, stopping at the first
 * position outside the block.
 */
#include "audio/trigger.h"

int trigger_start(const std::uint8_t* raw, std::size_t length, const TriggerSearch& search,
                  int previous, int level) {
    const long end = static_cast<long>(length);
    long position = search.first;
    for (int i = 0; i < search.positions; ++i, position += search.step) {
        if (position < 0 || position >= end) {
            break;  // outside the raw block: nothing more to examine
        }
        const int value = raw[position];
        // With level 128, previous 120 and byte 130 cross, but previous 127 does not.
        if (value >= level && previous < level - 1) {
            return static_cast<int>(position);
        }
        previous = value;
    }
    return static_cast<int>(position < 0 ? 0 : (position > end ? end : position));
}
