// The statistics screen: memory, sound card, switches, frame rate and the current effects.
#include "config/settings.h"
#include "core/state.h"
#include "effects/effect_table.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"
#include "screens/packed_screens.h"
#include "screens/screens.h"

namespace {

// Any non-zero value reads On, so a flag stored as 1 or as 0xFF shows the same.
const char* on_off(int value) {
    return value != 0 ? "On" : "Off";
}

// Numbers 0..3 name a card and -1 reads Unknown; any other value shows the error text.
const char* soundcard_name(int soundcard) {
    switch (soundcard) {
        case -1:
            return "Unknown";
        case 0:
            return "SbPro";
        case 1:
            return "GUS";
        case 2:
            return "Old Sb";
        case 3:
            return "PAS";
        default:
            return "error!";
    }
}

const char* source_name(int source) {
    switch (source) {
        case 0:
            return "CD";
        case 1:
            return "Line";
        case 2:
            return "Mic";
        default:
            return "Unknown";
    }
}

// The name of entry `index`, or the terminator's name for an index outside the table.
const char* effect_name(const EffectEntry* table, int count, int index) {
    // The table must hold one entry past `count`, whose name stands for any index out of range; a
    // setting of -1 or of `count` both read table[count].name.
    return index >= 0 && index < count ? table[index].name : table[count].name;
}

}  // namespace

// The packed background holds the labels; each value is printed at the column and row after its
// label.
void show_statistics_screen() {
    unpack_screen(packed_statistics_screen.data, text_video_memory(),
                  packed_statistics_screen.length);

    text_goto(20, 3);
    cprintf("%ld bytes", static_cast<long>(free_dos_memory()));
    text_goto(20, 4);
    cputs(soundcard_name(settings.soundcard));
    text_goto(20, 5);
    cputs(on_off(settings.refresh));
    text_goto(20, 6);
    cputs(on_off(settings.debug));
    text_goto(20, 7);
    cputs(on_off(settings.locked));

    text_goto(0, 8);
    // Equal start and end times would divide by zero elapsed milliseconds, so the rate is not
    // computed.
    if (core.run_end_ms == core.run_start_ms) {
        cputs("FPS   : (bad)");
    } else {
        // Unsigned difference: right across a wrap of the millisecond clock too.
        const std::uint32_t elapsed = core.run_end_ms - core.run_start_ms;
        // Frames per second from frames and milliseconds: 500 frames over 20000 ms gives 500 *
        // 1000 / 20000 = 25.00.
        cprintf("FPS   : %5.2f", core.run_frames_done * 1000.0 / elapsed);
    }

    text_goto(0, 9);
    // The %-20.20s format pads a short name and cuts a long one, so the field is always 20
    // characters wide.
    cprintf("Current flame  = %-20.20s", effect_name(flame_table, flame_count(), settings.flame));
    text_goto(0, 10);
    cprintf("Current wave   = %-20.20s",
            effect_name(wave_table, wave_count(), settings.current_wave));
    text_goto(0, 11);
    cprintf("Current display= %-20.20s",
            effect_name(display_table, display_count(), settings.display));
    text_goto(0, 12);
    cprintf("Sample Rate    = %u", static_cast<unsigned>(settings.sample_rate));
    text_goto(0, 13);
    cprintf("Stereo         = %s", on_off(settings.stereo));
    text_goto(0, 14);
    cputs("Input Device   = ");
    // The label above is 17 characters, so the source name lands right after it.
    text_goto(17, 14);
    cputs(source_name(settings.source));
    // Leaves the cursor on the line below the last one written.
    text_goto(0, 15);
}
