// The flame, wave and display option screens: switch single effects on and off.
#include "pc/machine/services.h"
#include "screens/option_screen.h"
#include "screens/packed_screens.h"
#include "screens/screens.h"

#include <cstdio>

namespace {

constexpr int kEscape = 27;
constexpr int kRowsPerColumn = 13;
// One key letter per entry, A..Z; entries past Z are neither shown nor toggled.
constexpr int kMaxEntries = 26;

void draw_entry(const EffectEntry* table, int i) {
    const int x = i < kRowsPerColumn ? 2 : 41;
    const int row = i < kRowsPerColumn ? 4 + i : i - 9;
    text_goto(x, row);
    cprintf("%c", 'A' + i);
    char name[21];
    std::snprintf(name, sizeof name, "%-20.20s", table[i].name);
    text_put(x + 5, row, name);
    text_put(x + 27, row, table[i].enabled != 0 ? " On    " : "    Off");
}

// The background writes the rows of the right-hand block only up to its dots: its state
// fields take the attribute of the left-hand ones, so both columns show On/Off alike.
void colour_right_states() {
    std::uint8_t* const screen = text_video_memory();
    for (int row = 4; row < 4 + kRowsPerColumn; ++row) {
        for (int i = 0; i < 7; ++i) {
            const int left = (row * 80 + 2 + 27 + i) * 2 + 1;
            const int right = (row * 80 + 41 + 27 + i) * 2 + 1;
            screen[right] = screen[left];
        }
    }
}

}  // namespace

void run_option_screen(EffectEntry* table, int count, const char* title, int title_column) {
    const int shown = count < kMaxEntries ? count : kMaxEntries;
    unpack_screen(packed_option_background.data, text_video_memory(),
                  packed_option_background.length);
    colour_right_states();
    text_goto(title_column, 1);
    cputs(title);
    for (int i = 0; i < shown; ++i) {
        draw_entry(table, i);
    }
    for (;;) {
        int key = getch();
        if (key == kEscape) {
            return;
        }
        if (key == 0) {
            getch();  // the scan code of an extended key (cursor or function key)
            continue;
        }
        if (key >= 'a' && key <= 'z') {
            key -= 'a' - 'A';
        }
        const int i = key - 'A';
        if (i < 0 || i >= shown) {
            continue;
        }
        table[i].enabled = table[i].enabled == 0 ? 0xFF : 0;
        draw_entry(table, i);
    }
}

void flame_option_screen() {
    run_option_screen(flame_table, flame_count(), "Flame Options Screen", 30);
}

void wave_option_screen() {
    run_option_screen(wave_table, wave_count(), "Wave Options Screen", 30);
}

void display_option_screen() {
    run_option_screen(display_table, display_count(), "Display mode Options Screen", 27);
}
