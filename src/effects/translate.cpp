/*
 * Loads translation tables, each 204 rows of 320 16-bit source positions split into two
 * 32640-entry halves, and remaps the working picture through the selected one every frame.
 * `load_tables` reads either the file named in the settings or every "*.tab" file found; each
 * entry at or past the picture size is reported and set to 0. With two or more tables, each table
 * is copied into its own pair of store blocks and fetched back into `resident_tab` when
 * `settings.translate` names another. `load_tables` must run before `apply_table`, and
 * `reset_translation` returns everything to the state with no tables.
 */
#include "effects/translate.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/random.h"
#include "effects/byte_gather.h"
#include "effects/pictures.h"
#include "pc/machine/services.h"
#include "screens/screens.h"

std::int16_t table_choices = 1;
std::int16_t resident_table = 0;
StoreHandle tab_blocks[kMaxTables][2];
std::uint16_t resident_tab[2][kTableHalfEntries];

namespace {

constexpr std::uint16_t kHalfBytes = kTableHalfEntries * 2;  // 65,280
constexpr int kHalfRows = 102;

void clear_resident() {
    std::memset(resident_tab, 0, sizeof resident_tab);
}

// A short file leaves the rest of the half as `clear_resident` left it, zero; an odd last byte is
// dropped.
void read_half(std::FILE* file, std::uint16_t* half) {
    std::uint8_t bytes[kHalfBytes] = {};
    const std::size_t got = std::fread(bytes, 1, kHalfBytes, file);
    for (std::size_t i = 0; i + 1 < got; i += 2) {
        half[i / 2] = static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
}

// Every value at or past 65,280 would read outside the picture, so it is reported on text row 23
// and replaced by 0.
void check_entry(std::uint16_t& entry, const char* name, int column, int row, const char* format) {
    if (entry >= kPictureSize) {
        text_goto(0, 23);
        cprintf(format, name, column, row);
        entry = 0;
    }
}

// Stores both halves of the resident table as table `number`; false when the store
// cannot take them (nothing stays allocated then).
bool store_resident_as(int number) {
    // `number` is 1..20; block pair `number - 1` holds table `number`.
    StoreHandle& first = tab_blocks[number - 1][0];
    StoreHandle& second = tab_blocks[number - 1][1];
    first = store_alloc(kHalfBytes);
    if (first == 0) {
        return false;
    }
    second = store_alloc(kHalfBytes);
    if (second == 0) {
        store_free(first);
        first = 0;
        return false;
    }
    store_copy_in(first, 0, resident_tab[0], kHalfBytes);
    store_copy_in(second, 0, resident_tab[1], kHalfBytes);
    return true;
}

void fetch_table(int number) {
    store_copy_out(resident_tab[0], tab_blocks[number - 1][0], 0, kHalfBytes);
    store_copy_out(resident_tab[1], tab_blocks[number - 1][1], 0, kHalfBytes);
}

void load_found_tables() {
    const std::vector<std::string> files = dos_find_files("*.tab");
    if (files.empty()) {
        text_goto(11, 20);
        cprintf("None found");
        return;
    }
    for (const std::string& file : files) {
        // A single table stays resident without using the store; only when a second file arrives
        // is the first one copied out as table 1, before the load overwrites `resident_tab`.
        if (table_choices == 2 && tab_blocks[0][0] == 0) {
            if (store_available == 0) {
                text_goto(0, 23);
                cprintf("No Himem for translate,loading only one table    ");
                return;
            }
            std::memset(tab_blocks, 0, sizeof tab_blocks);
            if (!store_resident_as(1)) {
                return;
            }
        }
        // The name is padded to twelve characters with blanks; `load_table_file` strips them
        // again.
        std::snprintf(settings.table_file, sizeof settings.table_file, "%-12s", file.c_str());
        if (load_table_file(settings.table_file) == 0) {
            // The failed read cleared the resident table: bring the last good one back so
            // that `resident_table` keeps telling the truth.
            if (table_choices >= 2) {
                fetch_table(table_choices - 1);
            }
            continue;
        }
        if (table_choices >= 2 && !store_resident_as(table_choices)) {
            return;
        }
        ++table_choices;
        // `table_choices` of 21 means 20 tables, every block pair used, so any further files are
        // skipped.
        if (table_choices > kMaxTables) {
            return;
        }
    }
}

}  // namespace

int load_table_file(const char* file_name) {
    clear_resident();
    // The padded name may carry trailing blanks; the file is the name without them.
    std::string name(file_name);
    // An all-blank name gives npos + 1 = 0 and erases the whole string.
    name.erase(name.find_last_not_of(' ') + 1);
    std::FILE* file = dos_fopen(name.c_str(), "rb");
    if (file == nullptr) {
        text_goto(0, 23);
        cprintf("Unable to open: %s     ", file_name);
        return 0;
    }
    text_goto(11, 20);
    cprintf("%s", file_name);
    read_half(file, resident_tab[0]);
    read_half(file, resident_tab[1]);
    std::fclose(file);
    for (int i = 0; i < kHalfRows; ++i) {
        for (int j = 0; j < kPictureWidth; ++j) {
            check_entry(resident_tab[0][i * kPictureWidth + j], file_name, j, i,
                        "Tab file: %s  High at %d,%d   ");
            check_entry(resident_tab[1][i * kPictureWidth + j], file_name, j, i,
                        "Tab file: %s  High at %d,%d    ");
        }
    }
    return 1;
}

void load_tables() {
    if (table_choices == 0) {
        return;
    }
    clear_resident();
    table_choices = 1;
    if (settings.table_file[0] != '\0') {
        if (load_table_file(settings.table_file) != 0) {
            table_choices = 2;
            resident_table = 1;
        } else {
            table_choices = 1;
            resident_table = 0;
        }
        return;
    }
    load_found_tables();
    // The last table loaded is the one left resident: with three tables loaded, `table_choices` is
    // 4 and `resident_table` is 3.
    resident_table = static_cast<std::int16_t>(table_choices - 1);
}

void apply_table() {
    if (table_choices <= 1 || settings.translate == 0) {
        return;
    }
    // With one table (`table_choices` 2) it is already resident and the store holds nothing, so no
    // fetch is made.
    if (settings.translate != resident_table && table_choices > 2) {
        fetch_table(settings.translate);
        resident_table = settings.translate;
    }
    // Entries replaced by 0 in `check_entry` read this pixel, so they always give colour 0.
    work_picture[0] = 0;
    const std::uint8_t* const source = work_picture;
    for (int half = 0; half < 2; ++half) {
        gather_bytes(spare_picture + half * kTableHalfEntries, source, kPictureSize,
                     resident_tab[half], kTableHalfEntries);
    }
    // The remapped spare picture becomes the working picture.
    swap_pictures();
}

void next_table() {
    if (table_choices == 0) {
        return;
    }
    // Cycles through 0 (translation off) and the table numbers: with `table_choices` 3, 0, 1, 2,
    // 0.
    settings.translate = static_cast<std::int16_t>((settings.translate + 1) % table_choices);
}

void random_table() {
    if (table_choices == 0) {
        return;
    }
    settings.translate = static_cast<std::int16_t>(morvane_rand() % table_choices);
}

void reset_translation() {
    table_choices = 1;
    resident_table = 0;
    std::memset(tab_blocks, 0, sizeof tab_blocks);
    clear_resident();
}
