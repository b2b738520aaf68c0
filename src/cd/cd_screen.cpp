// The CD player and mixer screen: opening, the loop that polls the CD display, the VU
// meters, the mouse and the keys, the choice of a button, and leaving.
#include "cd/cd_screen.h"
#include "audio/audio.h"
#include "cd/cd_audio.h"
#include "config/settings.h"
#include "core/state.h"
#include "palette/palette_bank.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"
#include "platform/video_modes.h"
#include "screens/screens.h"

CdScreenState cd_screen;

namespace {

constexpr int kEscape = 27;
constexpr int kEnter = 13;
constexpr int kSpace = 32;
constexpr int kUp = 256 + 0x48;
constexpr int kDown = 256 + 0x50;

constexpr std::uint16_t kMouseShow = 1;
constexpr std::uint16_t kMouseHide = 2;
constexpr std::uint16_t kMouseRead = 3;
constexpr std::uint16_t kLeftButton = 1;
constexpr int kHeldPollDelayMs = 20;
constexpr int kFirstRepeat = 12;
constexpr int kRepeatEvery = 5;

// A chosen button: a letter 'A'..'S', or '-' with the track of a track button.
struct Choice {
    char letter = 0;
    int track = 0;
};

char last_letter() {
    return cd_present != 0 ? 'S' : 'L';
}

void select(char letter) {
    if (letter == cd_screen.selected) {
        return;
    }
    toggle_highlight(cd_screen.selected);
    cd_screen.selected = letter;
    toggle_highlight(letter);
}

// The key waiting, if any: an extended key counts as 256 + its scan code; 0 when none.
int poll_key() {
    if (!bios_key_ready()) {
        return 0;
    }
    const std::uint16_t key = bios_read_key();
    const int character = key & 0xFF;
    return character == 0 || character == 0xE0 ? 256 + (key >> 8) : character;
}

Choice key_choice(int key) {
    switch (key) {
        case kEnter:
        case kSpace:
            return {cd_screen.selected};
        case kEscape:
            return {'A'};
        case kUp:
            select(cd_screen.selected == 'A' ? last_letter()
                                             : static_cast<char>(cd_screen.selected - 1));
            return {};
        case kDown:
            select(cd_screen.selected >= last_letter() ? 'A'
                                                       : static_cast<char>(cd_screen.selected + 1));
            return {};
        default:
            return {};
    }
}

// What a click on the cell (column, row) chooses; it also moves the highlight there.
Choice click_choice(int column, int row) {
    const char letter = hot_letter(column, row);
    if (letter == ' ') {
        return {};
    }
    const bool cd_part = letter == '-' || letter >= 'M';
    if (cd_part && cd_present == 0) {
        return {};
    }
    if (letter == '-') {
        select('S');
        return {'-', track_at(column, row)};
    }
    select(letter);
    return {letter};
}

// Reads the mouse: a press chooses at once; while the button stays down each poll waits
// 20 ms, and the choice repeats after 12 further polls and then every 5 polls.
Choice poll_mouse() {
    if (core.mouse_available == 0) {
        return {};
    }
    std::uint16_t ax = kMouseRead, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
    if ((bx & kLeftButton) == 0) {
        cd_screen.button_down = false;
        return {};
    }
    if (!cd_screen.button_down) {
        cd_screen.button_down = true;
        cd_screen.held_polls = 0;
        return click_choice(cx / 8, dx / 8);
    }
    delay_ms(kHeldPollDelayMs);
    const int held = ++cd_screen.held_polls;
    if (held == kFirstRepeat ||
        (held > kFirstRepeat && (held - kFirstRepeat) % kRepeatEvery == 0)) {
        return click_choice(cx / 8, dx / 8);
    }
    return {};
}

void mouse_pointer(std::uint16_t function) {
    if (core.mouse_available != 0) {
        std::uint16_t ax = function, bx = 0, cx = 0, dx = 0;
        mouse_call(ax, bx, cx, dx);
    }
}

// Clears cd_present when the CD-ROM extensions report no drive any more.
void recheck_drive() {
    pc::Registers registers;
    registers.ax = 0x1500;
    registers.bx = 0;
    int86(0x2F, registers);
    if (registers.bx == 0) {
        cd_present = 0;
    }
}

void open_screen() {
    set_text_mode();
    cd_highest_track = -1;
    recheck_drive();
    cd_screen.drive = cd_present != 0 ? cd_first_drive() : 0;
    cd_screen.selected = 'A';
    cd_screen.button_down = false;
    draw_cd_background();
    if (cd_present != 0) {
        cd_screen.update_now = true;
        cd_display_update();
    }
    draw_source_picture(settings.source);
    draw_levels();
    text_goto(kTextColumns, kTextRows);
    mouse_pointer(kMouseShow);
    toggle_highlight('A');
}

Choice wait_for_choice() {
    for (;;) {
        if (cd_present != 0) {
            cd_display_update();
        }
        int left = 0, right = 0;
        if (measure_levels(left, right) != 0) {
            draw_vu(left, kVuLeftRow);
            draw_vu(right, kVuRightRow);
        }
        Choice choice = poll_mouse();
        if (choice.letter == 0) {
            const int key = poll_key();
            if (key != 0) {
                choice = key_choice(key);
            }
        }
        if (choice.letter != 0) {
            return choice;
        }
    }
}

}  // namespace

void cd_mixer_screen() {
    open_screen();
    for (;;) {
        const Choice choice = wait_for_choice();
        if (choice.letter == 'A') {
            break;
        }
        if (choice.letter >= 'B' && choice.letter <= 'L') {
            mixer_action(choice.letter);
        } else if (cd_present != 0) {
            cd_action(choice.letter, choice.track);
        }
    }
    mouse_pointer(kMouseHide);
    if (cd_present != 0) {
        cd_free_table(cd_screen.drive);
    }
    set_graphics_mode(settings.vesa);
    load_palette(settings.palette);
}

void reset_cd_screen() {
    cd_screen = CdScreenState{};
}
