/*
 * Runs the program between start-up and exit. Each pass either makes a pending random change or
 * runs frames, then acts on one key (0 if none), until Escape sets exit_requested.
 */
#include "core/main_loop.h"

#include "audio/audio.h"
#include "cd/cd_audio.h"
#include "config/settings.h"
#include "core/frame_run.h"
#include "core/keys.h"
#include "core/random.h"
#include "core/state.h"
#include "palette/palette_bank.h"
#include "pc/machine/services.h"
#include "platform/store.h"
#include "platform/video_modes.h"
#include "screens/screens.h"

void main_loop() {
    do {
        if (core.change_pending != 0) {
            core.change_pending = 0;
            random_change();
            core.just_changed = 1;
        } else {
            run_frames();
            // picture_countdown counts finished runs. At 0 or below, a picture becomes due (only
            // with pictures and unlocked) and the count restarts at 0..4, so 1 to 5 runs pass
            // between pictures.
            --core.picture_countdown;
            if (core.picture_countdown <= 0) {
                if (picture_count > 0 && settings.locked == 0) {
                    core.picture_due = 1;
                }
                core.picture_countdown = static_cast<std::int16_t>(morvane_rand() % 5);
            }
            core.just_changed = 0;
        }
        act_on_key(read_key());
    } while (core.exit_requested == 0);
}

void exit_sequence() {
    set_text_mode();
    // Store blocks are freed and zeroed before store_stop. Audio and CD are stopped only outside
    // debug.
    if (store_available != 0) {
        for (StoreHandle& block : picture_blocks) {
            if (block != 0) {
                store_free(block);
                block = 0;
            }
        }
        if (picture_palette_block != 0) {
            store_free(picture_palette_block);
            picture_palette_block = 0;
        }
    }
    if (settings.debug == 0) {
        if (audio_driver.stop != nullptr) {
            audio_driver.stop();
        }
        if (settings.stop_cd != 0) {
            cd_exit();
        }
    }
    if (store_available != 0) {
        store_stop();
    }
    show_credits_screen();
    if (getch() == 0) {
        getch();  // the scan code of an extended key
    }
    show_closing_screen();
    text_goto(0, 23);
}
