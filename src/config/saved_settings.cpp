// Saved settings lines: the [oldini] entries of the INI file, applying one, and adding
// the current settings as a new one (key I).
#include "config/saved_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/ini.h"
#include "config/settings.h"
#include "core/idle.h"
#include "core/random.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "palette/palette_bank.h"
#include "pc/machine/services.h"
#include "platform/pc_services.h"

SavedSetting saved_settings[kSavedSlots];
std::int16_t saved_count = 0;

namespace {

constexpr const char* kIniFile = "MORVANE.INI";
constexpr int kUnsignedValue = 17;  // the sampling rate

// The fields of the line in their order; the reserved value 15 has none.
std::int16_t* value_field(int i) {
    switch (i) {
        case 0:
            return &settings.mintime;
        case 1:
            return &settings.randtime;
        case 2:
            return &settings.quiet;
        case 3:
            return &settings.palette_table;
        case 4:
            return &settings.flame;
        case 5:
            return &settings.display;
        case 6:
            return &settings.locked;
        case 7:
            return &settings.silence_level;
        case 8:
            return &settings.m_key_mode;
        case 9:
            return &settings.fft;
        case 10:
            return &settings.fft_active;
        case 11:
            return &settings.beatlevel;
        case 12:
            return &settings.beatframes;
        case 13:
            return &settings.wave;
        case 14:
            return &settings.current_wave;
        case 16:
            return &settings.palette;
        case 18:
            return &settings.stereo;
        case 19:
            return &settings.translate;
        default:
            return nullptr;
    }
}

std::int16_t clamp(std::int16_t value, std::int16_t low, std::int16_t high) {
    return value < low ? low : (value > high ? high : value);
}

// A hand-edited line may hold anything: keep every value in the range the keys keep, so
// that no table is indexed outside itself and no run length divides by zero.
void keep_in_range() {
    settings.mintime = clamp(settings.mintime, 0, 32000);
    settings.randtime = clamp(settings.randtime, 1, 32000);
    settings.quiet = clamp(settings.quiet, 0, INT16_MAX);
    settings.palette_table = clamp(settings.palette_table, 0, 9);
    settings.locked = settings.locked != 0;
    settings.silence_level = clamp(settings.silence_level, 0, 127);
    settings.m_key_mode = clamp(settings.m_key_mode, 0, 2);
    settings.fft = settings.fft != 0;
    settings.fft_active = settings.fft_active != 0;
    settings.beatlevel = clamp(settings.beatlevel, 0, INT16_MAX);
    settings.beatframes = clamp(settings.beatframes, 0, INT16_MAX);
    settings.stereo = settings.stereo != 0;
    if (settings.translate < 0 || settings.translate >= table_choices) {
        settings.translate = 0;
    }
}

void capture(SavedSetting& entry) {
    for (int i = 0; i < kSavedValues; ++i) {
        const std::int16_t* field = value_field(i);
        entry.values[i] = field != nullptr ? *field : 0;
    }
    entry.values[kUnsignedValue] = static_cast<std::int16_t>(settings.sample_rate);
}

void show_and_wait() {
    if (display_fn != nullptr) {
        display_fn();
    }
    delay_ms(500);
}

// Writes all of `text` at `offset`; false on any failure.
bool write_all_at(int descriptor, const char* text, std::size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t written = pwrite(descriptor, text, length, offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

enum class WriteOutcome { written, unchanged, damaged };

// Replaces the bytes from `at` to the end of the file (`tail`, the old end) by `text`. The
// part that grows the file goes first and is cut back if it fails (a full disk); only then
// are the old bytes overwritten, which takes no new space. So the file ends either as it was
// or with all of `text`.
WriteOutcome replace_end(int descriptor, off_t at, const std::string& tail,
                         const std::string& text) {
    const off_t size = at + static_cast<off_t>(tail.size());
    const std::size_t overlap = std::min(tail.size(), text.size());
    if (text.size() > overlap &&
        !write_all_at(descriptor, text.data() + overlap, text.size() - overlap, size)) {
        return ftruncate(descriptor, size) == 0 ? WriteOutcome::unchanged : WriteOutcome::damaged;
    }
    if (!write_all_at(descriptor, text.data(), overlap, at)) {
        const bool restored = write_all_at(descriptor, tail.data(), tail.size(), at) &&
                              ftruncate(descriptor, size) == 0;
        return restored ? WriteOutcome::unchanged : WriteOutcome::damaged;
    }
    if (text.size() < tail.size() &&
        ftruncate(descriptor, at + static_cast<off_t>(text.size())) != 0) {
        return WriteOutcome::damaged;
    }
    return WriteOutcome::written;
}

// Puts `record` where the reader will find it: before the first Ctrl-Z, which ends the file
// for the reader. Whatever follows the mark is kept after the record; marks alone at the end
// are dropped, as the DOS library's text append did. A line feed goes first when the text
// before does not end with one, so the header starts a line.
WriteOutcome insert_record(std::FILE* file, const std::string& record) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        return WriteOutcome::unchanged;  // a device or pipe: nothing to place a record in
    }
    std::string contents(static_cast<std::size_t>(status.st_size), '\0');
    contents.resize(std::fread(contents.data(), 1, contents.size(), file));
    if (std::ferror(file)) {
        return WriteOutcome::unchanged;
    }
    const std::size_t mark = std::min(contents.find('\x1a'), contents.size());
    const std::string tail = contents.substr(mark);
    std::string text = mark > 0 && contents[mark - 1] != '\n' ? "\n" + record : record;
    if (tail.find_first_not_of('\x1a') != std::string::npos) {
        text += tail;
    }
    return replace_end(fileno(file), static_cast<off_t>(mark), tail, text);
}

// The INI file in the current directory for reading and writing, created when missing.
std::FILE* open_ini_for_update() {
    const std::string name = ini_append_name(kIniFile);
    if (std::FILE* file = dos_fopen(name.c_str(), "r+b")) {
        return file;
    }
    if (errno != ENOENT) {
        return nullptr;
    }
    std::FILE* created = dos_fopen(name.c_str(), "ab");
    if (created == nullptr) {
        return nullptr;
    }
    std::fclose(created);
    return dos_fopen(name.c_str(), "r+b");
}

}  // namespace

bool parse_saved_line(const char* text, SavedSetting* entry) {
    for (int i = 0; i < kSavedValues; ++i) {
        if (i > 0) {
            if (*text != '_') {
                return false;
            }
            ++text;
        }
        bool negative = false;
        if (*text == '+' || *text == '-') {
            negative = *text == '-';
            ++text;
        }
        if (*text < '0' || *text > '9') {
            return false;
        }
        std::uint16_t value = 0;
        while (*text >= '0' && *text <= '9') {
            value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
            ++text;
        }
        if (negative) {
            value = static_cast<std::uint16_t>(0u - value);
        }
        entry->values[i] = static_cast<std::int16_t>(value);
    }
    return true;
}

void format_saved_line(const SavedSetting& e, char* text, int size) {
    const std::int16_t* v = e.values;
    std::snprintf(text, static_cast<std::size_t>(size),
                  "%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%u_%d_%d", v[0], v[1], v[2],
                  v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
                  v[15], v[16], static_cast<unsigned>(static_cast<std::uint16_t>(v[17])), v[18],
                  v[19]);
}

void oldini_section(const char* key, const char* value, int switch_value) {
    if (std::strcmp(key, "debug") == 0) {
        ini_debug_key("oldini", key, value, switch_value);
        return;
    }
    if (std::strcmp(key, "oldini") != 0) {
        ini_bad_data("oldini", key, value);
        return;
    }
    SavedSetting entry{};
    if (!parse_saved_line(value, &entry)) {
        cprintf("Bad INI line: %s", value);
        return;
    }
    if (saved_count < kSavedSlots) {  // lines beyond the table's 50 are ignored
        saved_settings[saved_count++] = entry;
    }
}

void apply_saved(int index) {
    if (index < 0 || index >= saved_count) {
        return;
    }
    const SavedSetting& entry = saved_settings[index];
    for (int i = 0; i < kSavedValues; ++i) {
        if (std::int16_t* field = value_field(i)) {
            *field = entry.values[i];
        }
    }
    settings.sample_rate = static_cast<std::uint16_t>(entry.values[kUnsignedValue]);
    keep_in_range();

    if (palette_count > 0) {
        const int remainder = settings.palette % palette_count;
        if (remainder >= 0) {
            settings.palette = static_cast<std::int16_t>(remainder);
        }
        load_palette(remainder);  // a negative index only sends the current palette again
    }
    settings.flame = static_cast<std::int16_t>(select_flame(settings.flame));
    select_wave(settings.current_wave);
    settings.display = static_cast<std::int16_t>(select_display(settings.display));
}

int pick_saved_setting() {
    if (saved_count <= 0) {
        return -1;
    }
    if (settings.personal == 1) {
        return morvane_rand() % saved_count;
    }
    if (settings.personal == 2 && morvane_rand() % 3 != 0) {
        return morvane_rand() % saved_count;
    }
    return -1;
}

void apply_startup_saved() {
    const int index = pick_saved_setting();
    if (index >= 0) {
        apply_saved(index);
    }
}

void write_saved_setting() {
    std::FILE* file = open_ini_for_update();
    if (file == nullptr) {
        stamp_text(0, 0, 2, 255, "Cannot open INI");
        show_and_wait();
        return;
    }
    std::memset(work_picture, 0, kPictureSize);
    stamp_text(0, 0, 2, 255, "Adding to inifile");
    if (saved_count >= kSavedSlots) {
        stamp_text(0, 30, 2, 255, "Too many settings..");
        std::fclose(file);
        show_and_wait();
        return;
    }
    SavedSetting entry{};
    capture(entry);
    char line[kSavedValues * 8];
    format_saved_line(entry, line, sizeof line);
    const std::string record =
        std::string("[oldini]\n; Auto Added from Morvane v5.3\noldini=") + line + "\n\n";
    // Another process pressing I on the same file waits from its read to its close, or its
    // record and this one would go to the same place. Without locks it goes on unlocked.
    dos_lock_file(file, DosLock::exclusive);
    WriteOutcome outcome = insert_record(file, record);
    if (std::fclose(file) != 0 && outcome == WriteOutcome::written) {
        outcome = WriteOutcome::damaged;  // the data may not have reached the file
    }
    if (outcome == WriteOutcome::written) {
        saved_settings[saved_count++] = entry;
    } else {
        stamp_text(0, 30, 2, 255, "Cannot write INI");
        stamp_text(0, 60, 2, 255,
                   outcome == WriteOutcome::damaged ? "INI may be damaged" : "INI left unchanged");
    }
    show_and_wait();
}

void reset_saved_settings() {
    std::memset(saved_settings, 0, sizeof saved_settings);
    saved_count = 0;
}
