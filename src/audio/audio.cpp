// The audio front end: one block per frame from the bound driver (or the debug source),
// with the rate bookkeeping, the silence test and the beat test.
#include "audio/audio.h"

#include "audio/debug_source.h"
#include "config/settings.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"

std::int16_t sample_block[kBlockFrames * 2];
AudioDriver audio_driver{};
std::int16_t beat_flag = 0;
std::uint16_t last_rate = 65535;
int restart_request = 1;
int skip_wait = 1;
std::uint16_t actual_rate = 0;
SourceInits source_inits = linked_source_inits;

namespace {

// A driver only stores 0..255; anything else counts as the nearest end of that range.
int sample_value(int index) {
    const int v = sample_block[index];
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

struct Range {
    int minimum = 255;
    int maximum = 0;
};

Range channel_range(int channel) {
    Range range;
    for (int k = 0; k < kBlockFrames; ++k) {
        const int v = sample_value(2 * k + channel);
        if (v < range.minimum)
            range.minimum = v;
        if (v > range.maximum)
            range.maximum = v;
    }
    return range;
}

// Waits for the start of the next vertical retrace (input status bit 3).
void wait_next_retrace() {
    while (inp(0x3DA) & 0x08) {
    }
    wait_retrace();
}

}  // namespace

void clamp_sample_rate(std::uint16_t lowest, std::uint16_t highest) {
    if (settings.sample_rate < lowest)
        settings.sample_rate = lowest;
    if (settings.sample_rate > highest)
        settings.sample_rate = highest;
}

int get_audio_block() {
    // A requested rate of 0 (the stereo toggle) means: keep the rate in use.
    if (settings.sample_rate != last_rate) {
        if (settings.sample_rate == 0) {
            settings.sample_rate = last_rate;
        } else {
            last_rate = settings.sample_rate;
        }
    }

    if (settings.debug != 0) {
        // The synthetic source has no clock of its own: it hands out one block per screen
        // refresh (unless the frame waits for the retrace itself, -r), so debug runs go at
        // the display's 70 frames per second whatever the bus speed.
        if (settings.refresh == 0)
            wait_next_retrace();
        debug_fill_block();
        return 1;
    }
    if (audio_driver.fetch == nullptr) {
        return -1;  // no driver bound
    }

    if (restart_request != 0) {
        restart_request = 0;
        if (audio_driver.start != nullptr)
            audio_driver.start();
    }

    const int wait = (settings.audiowait != 0 && skip_wait == 0) ? 1 : 0;
    if (audio_driver.fetch(wait) == 0) {
        return -1;
    }
    skip_wait = 0;
    beat_flag = 0;

    int result = 0;
    for (int channel = 0; channel < 2; ++channel) {
        const Range range = channel_range(channel);
        const int p = range.maximum - range.minimum;
        if (p > settings.silence_level)
            result = 1;
        if (beat_flag == 0 && settings.beatframes > 0 && p > settings.beatlevel)
            beat_flag = 1;
    }
    return result;
}

int measure_levels(int& left, int& right) {
    const std::uint16_t remembered_rate = settings.sample_rate;
    skip_wait = 1;
    if (settings.vu_rate != 0)
        settings.sample_rate = settings.vu_rate;

    if (get_audio_block() == -1) {
        settings.sample_rate = remembered_rate;
        return 0;
    }

    int levels[2];
    for (int channel = 0; channel < 2; ++channel) {
        const Range range = channel_range(channel);
        const bool clipped = range.maximum == 255 || range.minimum == 0;
        levels[channel] = clipped ? 255 : range.maximum - range.minimum;
    }
    if (settings.stereo == 0) {
        const int larger = levels[0] > levels[1] ? levels[0] : levels[1];
        levels[0] = levels[1] = larger;
    }
    left = levels[0];
    right = levels[1];

    settings.sample_rate = remembered_rate;
    return 1;
}

void reset_audio() {
    for (std::int16_t& v : sample_block)
        v = 0;
    audio_driver = AudioDriver{};
    beat_flag = 0;
    last_rate = 65535;
    restart_request = 1;
    skip_wait = 1;
    actual_rate = 0;
    source_inits = linked_source_inits;
    reset_debug_source();
}
