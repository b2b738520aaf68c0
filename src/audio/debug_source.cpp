/*
 * Fills each block with a slow bounded random walk per channel, so debug mode has a moving signal
 * without a card. Each channel's step lives in debug_steps and carries over between blocks;
 * reset_debug_source puts both back to 0.
 */
#include "audio/debug_source.h"

#include "audio/audio.h"
#include "core/random.h"

int debug_steps[2] = {0, 0};

void debug_fill_block() {
    sample_block[0] = 144;
    sample_block[1] = 112;
    for (int k = 1; k < kBlockFrames; ++k) {
        for (int c = 0; c < 2; ++c) {
            const int v = sample_block[2 * (k - 1) + c];
            int& s = debug_steps[c];
            const int r = morvane_rand() % 256;
            if (r > v) {
                s += morvane_rand() % 2;
            } else {
                s -= morvane_rand() % 2;
            }
            int n = v + s;
            // At a bound the step flips to +1 or -1, so the walk turns back inward on the next
            // frame instead of sticking at 0 or 255.
            if (n < 0) {
                n = 0;
                s = 1;
            }
            if (n > 255) {
                n = 255;
                s = -1;
            }
            sample_block[2 * k + c] = static_cast<std::int16_t>(n);
        }
    }
}

void reset_debug_source() {
    debug_steps[0] = 0;
    debug_steps[1] = 0;
}
