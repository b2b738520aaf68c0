/*
 * Runs one stretch of frames that ends when a key is ready or the frame budget runs out. Each
 * frame may remap the picture through the translate table, advances the flame unless frames are
 * still being skipped, draws the wave on sound frames or counts silence otherwise, and then shows
 * the picture. The quiet and beat rules can end a run early. The counters live in `core` and carry
 * over from one run to the next.
 */
#include "core/frame_run.h"

#include <cstring>

#include "audio/audio.h"
#include "config/settings.h"
#include "core/idle.h"
#include "core/random.h"
#include "core/state.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/spectrum.h"
#include "effects/translate.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"

namespace {

// The quiet and beat rules after a sound frame; returns true when the run must end.
bool sound_frame_ends_run() {
    bool end_run = false;
    if (settings.quiet != 0) {
        // Silence longer than `quiet` frames is remembered, and the next sound frame after it ends
        // the run.
        if (core.silence_frames > settings.quiet) {
            core.quiet_seen = 1;
            core.silence_frames = 0;
        } else if (core.quiet_seen != 0) {
            core.quiet_seen = 0;
            end_run = true;
        }
    }
    if (settings.beatframes > 0 && beat_flag != 0) {
        ++core.beat_count;
        // With beatframes 16, the 17th beat frame ends the run and the count starts again.
        if (core.beat_count > settings.beatframes) {
            core.beat_count = 0;
            end_run = true;
        }
    }
    return end_run;
}

void silent_frame() {
    ++core.silence_frames;
    // After 255 silent frames the idle message is drawn every frame. Past 512 the count restarts
    // with a new message from 0 to 19 and a new row from 0 to 79.
    if (core.silence_frames > 255) {
        draw_idle_message();
    }
    if (core.silence_frames > 512) {
        core.silence_frames = 0;
        core.idle_message = static_cast<std::int16_t>(morvane_rand() % 20);
        core.idle_row = static_cast<std::int16_t>(morvane_rand() % 80);
    }
}

}  // namespace

void run_frames() {
    // A randtime below 1 counts as 1, so the modulo never divides by zero. For example, mintime
    // 200 and randtime 750 give 200 to 949 frames for a non-negative random value.
    const int randtime = settings.randtime < 1 ? 1 : settings.randtime;
    int frames_left = morvane_rand() % randtime + settings.mintime;

    std::memset(work_picture + kVisibleRows * kPictureWidth, 0,
                (kPictureRows - kVisibleRows) * kPictureWidth);
    core.run_start_ms = clock_ms();
    core.run_frames_done = 0;

    while (!bios_key_ready() && frames_left > 0) {
        ++core.run_frames_done;
        --frames_left;
        if (settings.translate != 0) {
            apply_table();
        }
        if (core.flame_skip > 0) {
            --core.flame_skip;
        } else {
            flame_fn();
        }
        if (get_audio_block() != 0) {
            if (settings.fft != 0 && settings.fft_active != 0) {
                spectrum_palette();
            }
            wave_fn();
            if (sound_frame_ends_run()) {
                // The current frame is still shown before the loop ends.
                frames_left = 0;
            }
        } else {
            silent_frame();
        }
        if (settings.refresh != 0) {
            wait_retrace();
        }
        display_fn();
    }
    core.run_end_ms = clock_ms();
}
