// The help screen: the key list and the names of the waves behind Alt A .. Alt Z.
#include "screens/help_screen.h"

#include "pc/machine/services.h"
#include "screens/packed_screens.h"
#include "screens/screens.h"

namespace {
constexpr int kAltColumnRows = 13;  // Alt A..M on the left, Alt N..Z on the right
constexpr int kAltLetters = 26;
}  // namespace

void draw_help_screen(const EffectEntry* waves, int count) {
    unpack_screen(packed_help_screen.data, text_video_memory(), packed_help_screen.length);
    for (int i = 0; i < count && i < kAltLetters; ++i) {
        if (i < kAltColumnRows) {
            text_goto(50, 7 + i);
        } else {
            text_goto(69, i - 6);
        }
        // The field holds 10 characters; a longer name is cut rather than run into the
        // next column.
        cprintf("%-10.10s", waves[i].name);
    }
    text_goto(0, 23);
}

void show_help_screen() {
    draw_help_screen(wave_table, wave_count());
}
