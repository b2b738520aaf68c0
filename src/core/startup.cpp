/*
 * Starts Morvane by showing the start-up text screen with device marks and free memory, probing
 * VESA and making first wave, flame and display choices. MORVANE.INI and then the command line are
 * read over those choices. After the optional processor check, it seeds the generator, sets up the
 * mouse, files and tables, waits, and switches to graphics. The configured choices then pass
 * through their select functions again before control goes to main_loop and exit_sequence.
 */
#include "core/startup.h"

#include <cstdio>

#include "audio/audio.h"
#include "cd/cd_audio.h"
#include "config/command_line.h"
#include "config/ini.h"
#include "config/saved_settings.h"
#include "config/settings.h"
#include "core/idle.h"
#include "core/main_loop.h"
#include "core/random.h"
#include "core/state.h"
#include "core/tables.h"
#include "effects/effect_table.h"
#include "effects/translate.h"
#include "palette/colour_tables.h"
#include "palette/palette_bank.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"
#include "platform/video_modes.h"
#include "screens/screens.h"

namespace {

constexpr char kCheckMark = static_cast<char>(0xFB);
constexpr char kConfigFile[] = "MORVANE.INI";

// Marks a start-up item with a check mark when found, otherwise with X.
void print_mark(int column, int row, bool good) {
    text_goto(column, row);
    cprintf("%c", good ? kCheckMark : 'X');
}

void print_free_memory() {
    text_goto(23, 16);
    cprintf("%06ld", static_cast<long>(free_dos_memory()));
}

// The VBE probe writes its findings to the debug file; without the file there is no probe.
void probe_vesa() {
    std::FILE* debug_file = dos_fopen("morvane.dbg", "w");
    if (debug_file == nullptr) {
        return;
    }
    if (vesa_probe(debug_file) != 0) {
        print_mark(59, 16, true);
    } else {
        print_mark(59, 16, false);
        std::fputs("No VESA modes detected\n", debug_file);
        settings.vesa = 0;
    }
    std::fclose(debug_file);
}

// cpu_class gives the class number, so 386 prints as 80386; anything below stops with exit status
// 1.
void check_processor() {
    const int processor = cpu_class();
    text_goto(42, 16);
    cprintf("80%d", processor);
    if (processor < 386) {
        text_goto(0, 23);
        cprintf("Morvane requires a 386 or higher to run. Aborting  ");
        dos_exit(1);
    }
}

void set_up_devices_and_files() {
    core.mouse_available = static_cast<std::int16_t>(mouse_present());
    print_mark(11, 16, core.mouse_available != 0);

    choose_source();

    // A string file is loaded only when one is named; when it cannot be opened, the built-in
    // messages stay.
    if (settings.string_file[0] != '\0' && load_idle_messages(settings.string_file) == 0) {
        cprintf("Unable to find string file: %s\n", settings.string_file);
    }
    // Free memory is printed again at the same place once the palette bank is built.
    print_free_memory();
    build_palette_bank();
    print_free_memory();
    build_decay_table();
    build_sine_table();
    load_tables();
    build_colour_tables();
}

}  // namespace

int morvane_main(int argc, char** argv) {
    // startup_palette keeps the palette in force before configuration, and paste_picture sometimes
    // returns to it.
    core.startup_palette = settings.palette;

    bios_set_mode(3);
    show_startup_screen();
    text_goto(0, 23);
    print_free_memory();
    text_goto(0, 21);
    cprintf("MORVANE v5.3    Compiled on %s %s      ", __DATE__, __TIME__);

    probe_vesa();

    // soundcard is 1 when ULTRASND is set, otherwise -1.
    settings.soundcard = dos_getenv("ULTRASND") != nullptr ? 1 : -1;

    // Start-up choices before configuration; the generator is still unseeded here, so they
    // are the same on every start.
    settings.wave = static_cast<std::int16_t>(morvane_rand());
    select_wave(settings.wave);
    settings.flame = static_cast<std::int16_t>(morvane_rand());
    select_flame(settings.flame);
    settings.display = static_cast<std::int16_t>(morvane_rand() % 255);
    settings.display = static_cast<std::int16_t>(select_display(settings.display));
    settings.string_file[0] = '\0';
    settings.table_file[0] = '\0';

    ini_read(kConfigFile);

    if (parse_command_line(argc, argv) != 0) {
        text_goto(0, 23);
        cprintf("Morvane: Command line options\n");
        cprintf("Please read Morvane.DOC for a complete list of commands");
        dos_exit(1);
    }

    if (settings.cpu_check != 0) {
        check_processor();
    }

    // A debug level of 2 or more seeds with 0, so runs repeat; otherwise the seed is the low 16
    // bits of time_of_day.
    morvane_srand(settings.debug >= 2 ? 0u : static_cast<std::uint32_t>(time_of_day() & 0xFFFF));

    set_up_devices_and_files();
    print_free_memory();

    if (settings.pause != 0) {
        text_goto(0, 23);
        cprintf("Pausing, press any key to continue:  ");
        if (getch() == 0) {
            getch();
        }
    } else {
        delay_ms(2000);
    }

    set_graphics_mode(settings.vesa);

    // Whatever configuration set is brought into range before loading: the palette modulo
    // palette_count, and the others through their select functions.
    settings.palette = static_cast<std::int16_t>(settings.palette % palette_count);
    settings.flame = static_cast<std::int16_t>(select_flame(settings.flame));
    select_wave(settings.wave);
    settings.display = static_cast<std::int16_t>(select_display(settings.display));
    load_palette(settings.palette);

    apply_startup_saved();
    cd_startup(settings.cdtrack);
    core.picture_countdown = static_cast<std::int16_t>(morvane_rand() % 5);

    main_loop();
    exit_sequence();
    return 0;
}
