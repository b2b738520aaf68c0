/*
 * Maps keystrokes to command codes and carries them out. read_key keeps the last waiting key and
 * maps its character or, for an extended key, its scan code; an Alt+letter also stores its wave in
 * settings.wave. act_on_key then changes settings and core flags, loads palettes or opens screens.
 * random_change, called by the main loop, and paste_picture, called for code 0, draw their choices
 * from morvane_rand.
 */
#include "core/keys.h"

#include "audio/audio.h"
#include "cd/cd_audio.h"
#include "config/saved_settings.h"
#include "config/settings.h"
#include "core/random.h"
#include "core/state.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "palette/palette_bank.h"
#include "pc/machine/services.h"
#include "platform/store.h"
#include "platform/video_modes.h"
#include "screens/screens.h"

namespace {

// Command codes of the key table.
enum KeyCode : std::int16_t {
    key_none = 0,
    key_escape = 1,
    key_quieter = 2,
    key_louder = 3,
    key_rate_down = 4,
    key_rate_up = 5,
    key_wave = 6,
    key_flame = 7,
    key_palette = 8,
    key_change = 9,
    key_display = 10,
    key_m_mode = 11,
    key_lock = 12,
    key_colour_table = 13,
    key_alt_letter = 14,
    key_stereo = 15,
    key_table = 16,
    key_spectrum = 17,
    key_next_picture = 18,
    key_f9 = 245,
    key_statistics = 246,
    key_display_options = 247,
    key_wave_options = 248,
    key_flame_options = 249,
    key_other = 250,
    key_write_settings = 251,
    key_cd_screen = 252,
    key_help = 253,
};

// Characters without a command give key_none, which read_key turns into key_other, so any typed
// key yields a non-zero code. Character 27 is Escape.
constexpr std::int16_t code_for_character(std::uint8_t character) {
    switch (character) {
        case 27:
            return key_escape;
        case ',':
        case '<':
            return key_quieter;
        case '.':
        case '>':
            return key_louder;
        case '-':
        case '_':
            return key_rate_down;
        case '+':
        case '=':
            return key_rate_up;
        case 'W':
        case 'w':
            return key_wave;
        case 'F':
        case 'f':
            return key_flame;
        case 'P':
        case 'p':
            return key_palette;
        case ' ':
            return key_change;
        case 'D':
        case 'd':
            return key_display;
        case 'M':
        case 'm':
            return key_m_mode;
        case 'L':
        case 'l':
            return key_lock;
        case 'T':
        case 't':
            return key_colour_table;
        case '*':
            return key_stereo;
        case '!':
            return key_table;
        case 'S':
        case 's':
            return key_spectrum;
        case 'X':
        case 'x':
            return key_next_picture;
        case 'I':
        case 'i':
            return key_write_settings;
        case 'C':
        case 'c':
            return key_cd_screen;
        case '/':
        case '?':
            return key_help;
        default:
            return key_none;
    }
}

// Alt+letter scan codes, in alphabetical order of the letters.
constexpr std::uint8_t kAltLetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Function keys map directly. An Alt+letter sets settings.wave to the letter's place before
// returning key_alt_letter (Alt+C gives 2), so act_on_key only has to select that wave. Any other
// scan code is key_other.
std::int16_t code_for_extended(std::uint8_t scan_code) {
    switch (scan_code) {
        case 0x3B:
        case 0x54:
            return key_help;  // F1, Shift+F1
        case 0x3C:
            return key_flame_options;  // F2
        case 0x3D:
            return key_wave_options;  // F3
        case 0x3E:
            return key_display_options;  // F4
        case 0x43:
            return key_f9;
        case 0x44:
            return key_statistics;  // F10
        default:
            break;
    }
    for (int letter = 0; letter < 26; ++letter) {
        if (kAltLetterScanCodes[letter] == scan_code) {
            settings.wave = static_cast<std::int16_t>(letter);
            return key_alt_letter;
        }
    }
    return key_other;
}

// Text screens leave graphics mode, so both the mode and the current palette are set again.
void restore_graphics() {
    set_graphics_mode(settings.vesa);
    load_palette(settings.palette);
}

// Waits for any key, since read_key returns 0 only when nothing is waiting. That key is consumed,
// not acted on.
void text_screen(void (*show)()) {
    set_text_mode();
    show();
    while (read_key() == 0) {
    }
    restore_graphics();
}

enum class OptionTable { flames, waves, displays };

void option_screen(OptionTable which) {
    set_text_mode();
    switch (which) {
        case OptionTable::flames:
            flame_option_screen();
            settings.flame = static_cast<std::int16_t>(select_flame(settings.flame));
            break;
        case OptionTable::waves:
            wave_option_screen();
            select_wave(settings.current_wave);
            break;
        case OptionTable::displays:
            display_option_screen();
            settings.display = static_cast<std::int16_t>(select_display(settings.display));
            break;
    }
    // This loop does not wait. Keys typed during the selection are read and dropped until none is
    // left, so none reaches the main loop.
    while (read_key() != 0) {
    }
    restore_graphics();
}

std::int16_t picture_flame_skip() {
    return static_cast<std::int16_t>(morvane_rand() % 20 + 5);
}

// The palette of current_picture sits at current_picture * kPaletteBytes in picture_palette_block.
// It is copied into bank slot picture_palette_slot but not loaded.
void copy_picture_palette() {
    store_copy_out(palette_bank[picture_palette_slot], picture_palette_block,
                   static_cast<std::uint16_t>(current_picture * kPaletteBytes), kPaletteBytes);
}

// Wraps to the first picture, so with three pictures 2 becomes 0; with none it returns before the
// modulo by zero. The palette always goes to the bank but is loaded only when the random number is
// odd.
void show_next_picture() {
    if (picture_count <= 0) {
        return;
    }
    current_picture = static_cast<std::int16_t>((current_picture + 1) % picture_count);
    store_copy_out(work_picture, picture_blocks[current_picture], 0, kPictureSize);
    copy_picture_palette();
    if (morvane_rand() & 1) {
        load_palette(picture_palette_slot);
    }
    display_fn();
    core.flame_skip = picture_flame_skip();
}

// Source corner, destination corner and size (w 50..319, h 50..203) are drawn independently and
// then clipped. The copy goes row by row because rows lie kPictureWidth apart in both pictures.
void paste_rectangle() {
    PasteRectangle drawn;
    drawn.x1 = morvane_rand() % 270;
    drawn.y1 = morvane_rand() % 154;
    drawn.x2 = morvane_rand() % 270;
    drawn.y2 = morvane_rand() % 154;
    drawn.w = morvane_rand() % 270 + 50;
    drawn.h = morvane_rand() % 154 + 50;
    const PasteRectangle r = clip_paste_rectangle(drawn);
    for (int row = 0; row < r.h; ++row) {
        store_copy_out(work_picture + (r.y2 + row) * kPictureWidth + r.x2,
                       picture_blocks[current_picture],
                       static_cast<std::uint16_t>((r.y1 + row) * kPictureWidth + r.x1),
                       static_cast<std::uint16_t>(r.w));
    }
}

}  // namespace

// Each check uses w or h as already cut, so the tightest limit wins and the rectangle ends one
// short of the last column or row. For example, x1 ten columns before the width with w = 150 gives
// w = 9, then 8 once made even.
PasteRectangle clip_paste_rectangle(PasteRectangle r) {
    if (r.x1 + r.w >= kPictureWidth)
        r.w = kPictureWidth - 1 - r.x1;
    if (r.y1 + r.h >= kPictureRows)
        r.h = kPictureRows - 1 - r.y1;
    if (r.x2 + r.w >= kPictureWidth)
        r.w = kPictureWidth - 1 - r.x2;
    if (r.y2 + r.h >= kPictureRows)
        r.h = kPictureRows - 1 - r.y2;
    if (r.w & 1)
        --r.w;
    return r;
}

// All keys queued while frames ran are read, and only the last is kept. A zero character marks an
// extended key, whose scan code is the high byte.
std::int16_t read_key() {
    if (!bios_key_ready()) {
        return key_none;
    }
    std::uint16_t key = 0;
    do {
        key = bios_read_key();
    } while (bios_key_ready());
    const std::uint8_t character = key & 0xFF;
    if (character != 0) {
        const std::int16_t code = code_for_character(character);
        return code != key_none ? code : static_cast<std::int16_t>(key_other);
    }
    return code_for_extended(static_cast<std::uint8_t>(key >> 8));
}

void act_on_key(std::int16_t code) {
    switch (code) {
        case key_none:
            // Code 0 means the run ended by itself. Right after a change the pending request is
            // cleared; otherwise one is made unless locked, so without keys runs and random
            // changes alternate. A due picture is then pasted, and paste_picture clears
            // change_pending, so the paste takes the change's place.
            if (core.just_changed != 0) {
                core.change_pending = 0;
            } else if (settings.locked == 0) {
                core.change_pending = 1;
            }
            if (core.picture_due != 0 && picture_count > 0) {
                paste_picture();
            }
            break;
        case key_escape:
            core.exit_requested = 1;
            break;
        case key_quieter:
            if (settings.silence_level > 0)
                --settings.silence_level;
            break;
        case key_louder:
            if (settings.silence_level < 127)
                ++settings.silence_level;
            break;
        case key_rate_down:
            // No bound on the sample rate is checked here.
            settings.sample_rate -= 1000;
            break;
        case key_rate_up:
            settings.sample_rate += 1000;
            break;
        case key_wave:
            next_wave();
            break;
        case key_flame:
            ++settings.flame;
            settings.flame = static_cast<std::int16_t>(select_flame(settings.flame));
            break;
        case key_palette:
            settings.palette = static_cast<std::int16_t>((settings.palette + 1) % palette_count);
            load_palette(settings.palette);
            break;
        case key_change:
        case key_other:
            core.change_pending = 1;
            break;
        case key_display:
            // The display number wraps at display_count, and the value select_display returns is
            // what is kept.
            settings.display = static_cast<std::int16_t>((settings.display + 1) % display_count());
            settings.display = static_cast<std::int16_t>(select_display(settings.display));
            break;
        case key_m_mode:
            settings.m_key_mode = static_cast<std::int16_t>((settings.m_key_mode + 1) % 3);
            break;
        case key_lock:
            // Unlocking requests a change at once. While locked, code 0 requests none.
            settings.locked = settings.locked == 0 ? 1 : 0;
            if (settings.locked == 0)
                core.change_pending = 1;
            break;
        case key_colour_table:
            settings.palette_table = static_cast<std::int16_t>((settings.palette_table + 1) % 10);
            break;
        case key_alt_letter:
            select_wave(settings.wave);
            break;
        case key_stereo:
            settings.stereo = settings.stereo == 0 ? 1 : 0;
            settings.sample_rate = 0;
            break;
        case key_table:
            next_table();
            break;
        case key_spectrum:
            settings.fft_active = settings.fft_active == 0 ? 1 : 0;
            load_palette(settings.palette);
            break;
        case key_next_picture:
            show_next_picture();
            break;
        case key_statistics:
            text_screen(show_statistics_screen);
            break;
        case key_display_options:
            option_screen(OptionTable::displays);
            break;
        case key_wave_options:
            option_screen(OptionTable::waves);
            break;
        case key_flame_options:
            option_screen(OptionTable::flames);
            break;
        case key_write_settings:
            write_saved_setting();
            break;
        case key_cd_screen:
            if (settings.debug == 0)
                cd_mixer_screen();
            break;
        case key_help:
            text_screen(show_help_screen);
            break;
        default:
            break;  // F9 and unknown codes do nothing
    }
}

// A saved setting is applied when pick_saved_setting returns 0 or more. Otherwise every choice is
// random, with a table swap (only if table choices exist) and a spectrum toggle, each one time in
// five. just_changed is set either way.
void random_change() {
    const int saved = pick_saved_setting();
    if (saved >= 0) {
        apply_saved(saved);
    } else {
        settings.palette_table = static_cast<std::int16_t>(morvane_rand() % 10);
        settings.palette = static_cast<std::int16_t>(morvane_rand() % palette_count);
        load_palette(settings.palette);
        settings.flame = static_cast<std::int16_t>(select_flame(morvane_rand()));
        select_wave(morvane_rand() % wave_count());
        settings.display =
            static_cast<std::int16_t>(select_display(morvane_rand() % display_count()));
        if (table_choices != 0 && morvane_rand() % 5 == 0) {
            random_table();
        }
        if (morvane_rand() % 5 == 0) {
            settings.fft_active = settings.fft_active == 0 ? 1 : 0;
        }
    }
    core.just_changed = 1;
}

// Resets the flame skip and cancels a pending change. About half the time it picks a random
// picture, then pastes a rectangle or the whole picture and copies that picture's palette into the
// bank.
void paste_picture() {
    core.flame_skip = picture_flame_skip();
    core.change_pending = 0;
    if (morvane_rand() & 1) {
        current_picture = static_cast<std::int16_t>(morvane_rand() % picture_count);
    }
    if (morvane_rand() % 2 == 0) {
        paste_rectangle();
    } else {
        store_copy_out(work_picture, picture_blocks[current_picture], 0, kPictureSize);
    }
    core.picture_due = 1;
    copy_picture_palette();
    // About two times in three, the picture palette is loaded and picture_due cleared. Otherwise
    // picture_due stays 1, so the next run ending without a key pastes again, and the palette is
    // loaded one time in three.
    if (morvane_rand() % 3 != 0) {
        load_palette(picture_palette_slot);
        core.picture_due = 0;
    } else if (morvane_rand() % 3 == 0) {
        load_palette(picture_palette_slot);
    }
    if (core.picture_due == 1) {
        return;
    }
    // With picture_due cleared, one time in three the start-up palette replaces the picture
    // palette just loaded.
    if (morvane_rand() % 3 != 0) {
        return;
    }
    load_palette(core.startup_palette);
}
