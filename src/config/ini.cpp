// The INI file reader: locating the file, lines, section headers, tokens and the handlers of
// [general], [startup], [waves], [flames] and [displays]; [oldini] lives with the saved
// settings.
#include "config/ini.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/decimal.h"
#include "config/saved_settings.h"
#include "config/settings.h"
#include "effects/effect_table.h"
#include "pc/machine/services.h"

namespace {

using SectionHandler = void (*)(const char* key, const char* value, int switch_value);

// compared is how many leading characters of a header line are checked against bracketed, which is
// the whole bracketed name. So "[General] extra" matches [general], but "[gen]" matches nothing.
struct IniSection {
    const char* bracketed;
    int compared;
    SectionHandler handler;
};

// What the reader holds while it works through one file.
struct IniReader {
    std::string text;  // the file up to its first Ctrl-Z
    // Index in text of the first character not yet copied into line.
    std::size_t next = 0;
    bool ended = false;     // end of file or Ctrl-Z seen
    bool stopped = false;   // a BADARG error ends the reading
    int section = -1;       // index into ini_sections, -1 none
    bool skipping = false;  // after an unknown header, until the next known one
    // line holds the current line, null-terminated; length is its character count without the
    // null.
    char line[kIniLineLength + 1] = {};
    int length = 0;
    // token collects the characters of one token; token_length counts them and is reset each time
    // a token is applied.
    char token[kIniTokenLength + 1] = {};
    int token_length = 0;
};

// A single reader for the whole program; ini_read resets it before and after each file.
IniReader reader;

// ASCII-only lowering. It is applied to header lines and to whole tokens, so keys and values are
// compared in lower case.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void wait_key() {
    if (getch() == 0) {
        getch();  // the scan code of an extended key
    }
}

// ---- [general] -------------------------------------------------------------------------

struct SwitchKey {
    const char* key;
    std::int16_t Settings::*field;
};

// These keys accept only the words ini_switch_value knows, and the setting is stored as 0 or 1.
constexpr SwitchKey general_switches[] = {
    {"refresh", &Settings::refresh},
    {"audiowait", &Settings::audiowait},
    {"stereo", &Settings::stereo},
    {"vesa", &Settings::vesa},
    {"pcx", &Settings::pcx},
    {"pause", &Settings::pause},
    {"locked", &Settings::locked},
    {"stop_cd", &Settings::stop_cd},
    {"fft", &Settings::fft},
    {"translate", &Settings::translate},
    {"cpu_check", &Settings::cpu_check},
    {"internal_pal", &Settings::internal_pal},
    {"external_pal", &Settings::external_pal},
};

// These keys store the low 16 bits of the number as written, with no range check.
constexpr SwitchKey general_decimals[] = {
    {"audio_irq", &Settings::audio_irq},
    {"audio_dma", &Settings::audio_dma},
    {"audio_dma16", &Settings::audio_dma16},
    {"input_vol", &Settings::input_vol},
};

struct WordChoice {
    const char* word;
    std::int16_t value;
};

struct WordKey {
    const char* key;
    std::int16_t Settings::*field;
    const WordChoice* choices;
    int choice_count;
};

// Words are compared after lowering, so "GUS" matches "gus". Both "mic" and "mike" give 2.
constexpr WordChoice soundcard_words[] = {{"sbpro", 0}, {"gus", 1}, {"oldsb", 2}, {"pas", 3}};
constexpr WordChoice source_words[] = {{"line", 1}, {"cd", 0}, {"mic", 2}, {"mike", 2}};
constexpr WordChoice personal_words[] = {{"always", 1}, {"never", 0}, {"random", 2}};

// Each choice_count must equal the length of its word table, since the lookup loop trusts it.
constexpr WordKey general_words[] = {
    {"soundcard", &Settings::soundcard, soundcard_words, 4},
    {"source", &Settings::source, source_words, 4},
    {"personal", &Settings::personal, personal_words, 3},
};

// Hexadecimal digits without prefix, most significant first; an empty value is 0. Any other
// character makes the value unusable (returns false).
bool hexadecimal(const char* value, std::int16_t* result) {
    // Each digit multiplies by 16 within 16 bits, so "220" gives 0x220 = 544, and a fifth digit
    // pushes the first one out. The result is stored only when every character was a digit, so a
    // bad value leaves the old port.
    std::uint16_t port = 0;
    for (; *value != '\0'; ++value) {
        unsigned digit;
        if (*value >= '0' && *value <= '9') {
            digit = static_cast<unsigned>(*value - '0');
        } else if (*value >= 'a' && *value <= 'f') {
            digit = static_cast<unsigned>(*value - 'a' + 10);
        } else {
            return false;
        }
        port = static_cast<std::uint16_t>(port * 16u + digit);
    }
    *result = static_cast<std::int16_t>(port);
    return true;
}

// File names longer than their field are refused, never cut to a different name.
bool copy_path(char* field, const char* value) {
    // The length must leave room for the terminating null in a kPathLength field.
    if (std::strlen(value) >= static_cast<std::size_t>(kPathLength)) {
        return false;
    }
    std::strcpy(field, value);
    return true;
}

// Tries the tables in order (switches, decimals, words), then the keys handled one by one. A key
// found in none of them is reported as bad data.
void general_section(const char* key, const char* value, int switch_value) {
    constexpr const char* section = "general";
    if (std::strcmp(key, "debug") == 0) {
        ini_debug_key(section, key, value, switch_value);
        return;
    }
    for (const SwitchKey& entry : general_switches) {
        if (std::strcmp(key, entry.key) == 0) {
            // A value that is no switch word, such as "maybe", is reported and leaves the setting
            // unchanged.
            if (switch_value < 0) {
                ini_bad_data(section, key, value);
            } else {
                settings.*entry.field = static_cast<std::int16_t>(switch_value);
            }
            return;
        }
    }
    for (const SwitchKey& entry : general_decimals) {
        if (std::strcmp(key, entry.key) == 0) {
            settings.*entry.field = decimal_value(value);
            return;
        }
    }
    for (const WordKey& entry : general_words) {
        if (std::strcmp(key, entry.key) == 0) {
            // Only a match of the whole value counts, so "lines" does not select line and is
            // reported.
            for (int i = 0; i < entry.choice_count; ++i) {
                if (std::strcmp(value, entry.choices[i].word) == 0) {
                    settings.*entry.field = entry.choices[i].value;
                    return;
                }
            }
            ini_bad_data(section, key, value);
            return;
        }
    }
    if (std::strcmp(key, "audio_port") == 0) {
        if (!hexadecimal(value, &settings.audio_port)) {
            ini_bad_data(section, key, value);
        }
    } else if (std::strcmp(key, "vu_rate") == 0) {
        settings.vu_rate = static_cast<std::uint16_t>(decimal_value(value));
    } else if (std::strcmp(key, "version") == 0) {
        const std::int32_t version = decimal_number(value);
        // A different version only warns and waits for a key; reading goes on with the rest of the
        // file.
        if (version != ini_version) {
            cprintf("WARNING\nINI file is version:%d ", static_cast<int>(version));
            cprintf(" Morvane is version:%d\n", ini_version);
            cprintf(" Press a key to continue  ");
            wait_key();
        }
    } else if (std::strcmp(key, "string_file") == 0) {
        if (!copy_path(settings.string_file, value)) {
            ini_bad_data(section, key, value);
        }
    } else if (std::strcmp(key, "table_file") == 0) {
        if (!copy_path(settings.table_file, value)) {
            ini_bad_data(section, key, value);
        }
    } else {
        ini_bad_data(section, key, value);
    }
}

// ---- [startup] -------------------------------------------------------------------------

struct NumberKey {
    const char* key;
    std::int16_t Settings::*field;
    bool letter;  // first character minus 'a' instead of a decimal number
    std::int16_t low;
    std::int16_t high;
};

// Entries marked letter take the value's first character, so "wave=c" gives 2. An empty value
// gives '\0' - 'a', which limited raises to the low bound.
constexpr NumberKey startup_numbers[] = {
    {"wave", &Settings::wave, true, 0, INT16_MAX},
    {"palette", &Settings::palette, false, 0, INT16_MAX},
    {"flame", &Settings::flame, true, 0, INT16_MAX},
    {"display", &Settings::display, true, 0, INT16_MAX},
    {"randtime", &Settings::randtime, false, 1, 32000},
    {"mintime", &Settings::mintime, false, 1, 32000},
    {"cdtrack", &Settings::cdtrack, false, 1, INT16_MAX},
    {"quiet", &Settings::quiet, false, 0, INT16_MAX},
    {"beatframes", &Settings::beatframes, false, 0, INT16_MAX},
    {"beatlevel", &Settings::beatlevel, false, 0, INT16_MAX},
};

void startup_section(const char* key, const char* value, int switch_value) {
    constexpr const char* section = "startup";
    if (std::strcmp(key, "debug") == 0) {
        ini_debug_key(section, key, value, switch_value);
        return;
    }
    for (const NumberKey& entry : startup_numbers) {
        if (std::strcmp(key, entry.key) == 0) {
            const std::int32_t n =
                entry.letter ? static_cast<unsigned char>(value[0]) - 'a' : decimal_number(value);
            // Values are clamped to each entry's range: "randtime=0" becomes 1, and
            // "randtime=50000" becomes 32000.
            settings.*entry.field = limited(n, entry.low, entry.high);
            return;
        }
    }
    ini_bad_data(section, key, value);
}

// ---- [waves], [flames], [displays] -----------------------------------------------------

struct EffectSection {
    const char* section;
    const char* prefix;
    EffectEntry* table;
    int (*count)();
    const char* bad_letter;
};

// Keys are the prefix plus a letter. "wave-c=on" sets entry 2 of the wave table to 0xFF and
// "wave-c=off" clears it; characters after the letter are not checked.
void effect_key(const EffectSection& effects, const char* key, const char* value,
                int switch_value) {
    if (std::strcmp(key, "debug") == 0) {
        ini_debug_key(effects.section, key, value, switch_value);
        return;
    }
    const std::size_t prefix_length = std::strlen(effects.prefix);
    // A key without the prefix, or a value that is not an on/off/yes/no word, is bad data.
    if (std::strncmp(key, effects.prefix, prefix_length) != 0 || switch_value < 0) {
        ini_bad_data(effects.section, key, value);
        return;
    }
    // A key that is the prefix alone gives '\0' - 'a', a negative index that the range check below
    // catches.
    const int index = static_cast<unsigned char>(key[prefix_length]) - 'a';
    if (index < 0 || index >= effects.count()) {
        cprintf("%s", effects.bad_letter);
        ini_bad_data(effects.section, key, value);
        return;
    }
    effects.table[index].enabled = switch_value != 0 ? 0xFF : 0;
}

void waves_section(const char* key, const char* value, int switch_value) {
    // Built on the first call. count is a function, so the table size is asked for again at each
    // key.
    static const EffectSection waves{"waves", "wave-", wave_table, wave_count, "Bad Wave Code\n"};
    effect_key(waves, key, value, switch_value);
}

void flames_section(const char* key, const char* value, int switch_value) {
    static const EffectSection flames{"flames", "flame-", flame_table, flame_count,
                                      "Bad Flame Number\n"};
    effect_key(flames, key, value, switch_value);
}

void displays_section(const char* key, const char* value, int switch_value) {
    static const EffectSection displays{"displays", "disp-", display_table, display_count,
                                        "Bad Display mode Number\n"};
    effect_key(displays, key, value, switch_value);
}

// Headers are tried in this order and the first match wins. Each number is the length of its
// bracketed name.
constexpr IniSection ini_sections[] = {
    {"[general]", 9, general_section},    {"[startup]", 9, startup_section},
    {"[waves]", 7, waves_section},        {"[flames]", 8, flames_section},
    {"[displays]", 10, displays_section}, {"[oldini]", 8, oldini_section},
};

// ---- Locating the file -----------------------------------------------------------------

// The settings-directory file ini_read opened; empty when it read another one or none.
std::string ini_found_in_settings;
// Set when open_ini found the file (an explicit path, the current directory, the write directory
// or PATH). ini_append_name then appends to the plain name instead of the settings directory.
bool ini_found_elsewhere = false;

// A name that starts with a slash or backslash, or a drive letter and colon, is opened as given,
// with no search.
std::FILE* open_ini(const char* name) {
    if (name[0] == '\\' || name[0] == '/' || (name[0] != '\0' && name[1] == ':')) {
        return dos_fopen(name, "rb");
    }
    // The current directory alone (a plain name would also look in the settings directory).
    if (std::FILE* file = dos_fopen((std::string(".\\") + name).c_str(), "rb")) {
        return file;
    }
    // A run that writes its files elsewhere reads the file it appends to from there too.
    const std::string write_directory = dos_write_directory();
    if (!write_directory.empty()) {
        if (std::FILE* file = dos_fopen((write_directory + "/" + name).c_str(), "rb")) {
            return file;
        }
    }
    // Each PATH entry up to a ':' is tried in turn, with a '/' added when the entry lacks a
    // trailing separator. Empty entries are skipped, so "a::b/" tries a/name and then b/name.
    const char* path = dos_getenv("PATH");
    while (path != nullptr && *path != '\0') {
        const char* end = std::strchr(path, ':');
        if (end == nullptr) {
            end = path + std::strlen(path);
        }
        if (end != path) {
            std::string full(path, end);
            const char last = full.back();
            if (last != '/' && last != '\\') {
                full += '/';
            }
            full += name;
            if (std::FILE* file = dos_fopen(full.c_str(), "rb")) {
                return file;
            }
        }
        path = *end == ':' ? end + 1 : end;
    }
    return nullptr;
}

// The settings directory is tried only after every other place has failed.
std::FILE* open_ini_anywhere(const char* name) {
    if (std::FILE* file = open_ini(name)) {
        ini_found_elsewhere = true;
        return file;
    }
    const std::string settings_directory = dos_settings_directory();
    if (settings_directory.empty()) {
        return nullptr;
    }
    const std::string path = settings_directory + "/" + name;
    std::FILE* file = dos_fopen(path.c_str(), "rb");
    if (file != nullptr) {
        ini_found_in_settings = path;
    }
    return file;
}

// The text of `file` up to its first Ctrl-Z, which ends it for the reader.
std::string text_before_end_mark(std::FILE* file) {
    std::string text;
    char block[4096];
    // Reads in 4096-byte blocks. The first block that holds a 0x1A keeps only the bytes before it
    // and ends the reading, so nothing after the mark is ever read.
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        const char* mark = static_cast<const char*>(std::memchr(block, 0x1A, got));
        text.append(block, mark != nullptr ? static_cast<std::size_t>(mark - block) : got);
        if (mark != nullptr) {
            break;
        }
    }
    return text;
}

// ---- Lines and headers -----------------------------------------------------------------

// One line of at most 512 characters, carriage returns dropped. False when nothing was left.
bool read_line() {
    // length is reset first, so a false return leaves an empty line.
    reader.length = 0;
    if (reader.ended) {
        return false;
    }
    // any turns true once a character is consumed. So an empty line between two newlines still
    // returns true with length 0, and a last line without a newline returns true before the next
    // call reports the end.
    bool any = false;
    // A longer line stops at the limit without consuming more, so its remainder is read as the
    // next line.
    while (reader.length < kIniLineLength) {
        if (reader.next >= reader.text.size()) {
            reader.ended = true;
            break;
        }
        const char c = reader.text[reader.next++];
        any = true;
        if (c == '\n') {
            break;
        }
        // Carriage returns are dropped and do not count toward the limit.
        if (c != '\r') {
            reader.line[reader.length++] = c;
        }
    }
    reader.line[reader.length] = '\0';
    return any;
}

void section_header() {
    // Reset before the search, so an unknown header turns entries off until the next known header
    // instead of leaving the previous section in force.
    reader.skipping = true;
    reader.section = -1;
    for (int s = 0; s < static_cast<int>(std::size(ini_sections)); ++s) {
        const IniSection& row = ini_sections[s];
        // A line shorter than the name cannot match, and skipping it keeps the comparison inside
        // the line.
        if (reader.length < row.compared) {
            continue;
        }
        int i = 0;
        while (i < row.compared && lower(reader.line[i]) == row.bracketed[i]) {
            ++i;
        }
        if (i == row.compared) {
            reader.section = s;
            reader.skipping = false;
            if (settings.debug != 0) {
                cprintf("Section == %s\n", row.bracketed);
            }
            return;
        }
    }
    cprintf("Unknown section: %s\n", reader.line);
}

// The next line that holds entries: headers are handled on the way, and lines under an
// unknown header are skipped.
bool next_entry_line() {
    while (read_line()) {
        // Header lines are handled even while skipping, which is how a known header ends the
        // skipping.
        if (reader.line[0] == '[') {
            section_header();
        } else if (!reader.skipping) {
            return true;
        }
    }
    return false;
}

// ---- Tokens ----------------------------------------------------------------------------

void bad_argument(const char* token) {
    // Setting stopped ends both read_tokens and the file loop in ini_read, so no later entry is
    // applied.
    cprintf("ERROR - BADARG %s", token);
    reader.stopped = true;
}

void apply_token() {
    char* token = reader.token;
    // The token is terminated and the length reset here, so read_tokens can start collecting the
    // next token at once.
    token[reader.token_length] = '\0';
    reader.token_length = 0;
    for (char* p = token; *p != '\0'; ++p) {
        *p = lower(*p);
    }
    // The search for '=' starts after the first character, so in "=x" the whole token becomes the
    // key. Without an '=' the value is empty.
    const char* equals = token[0] != '\0' ? std::strchr(token + 1, '=') : nullptr;
    std::size_t key_length =
        equals != nullptr ? static_cast<std::size_t>(equals - token) : std::strlen(token);
    const char* value = equals != nullptr ? equals + 1 : "";
    // One trailing colon on the key is dropped, so "stereo:=on" and "stereo=on" set the same key.
    if (key_length >= 2 && token[key_length - 1] == ':') {
        --key_length;
    }
    // An overlong key is a BADARG and stops the reading of the file.
    if (key_length > static_cast<std::size_t>(kIniKeyLength)) {
        bad_argument(token);
        return;
    }
    char key[kIniKeyLength + 1];
    std::memcpy(key, token, key_length);
    key[key_length] = '\0';
    const int switch_value = ini_switch_value(value);
    // Entries before the first header, or when no header has matched, are reported and ignored.
    if (reader.section < 0) {
        cprintf("Bad Config Area\n");
        return;
    }
    if (settings.debug != 0) {
        if (switch_value >= 0) {
            cprintf("  %s turned %s\n", key, switch_value != 0 ? "On" : "Off");
        } else {
            cprintf("  %s set to '%s'\n", key, value);
        }
    }
    // The handler gets the key, the value as written (lowered) and its switch reading: 1, 0, or -1
    // when the value is no switch word.
    ini_sections[reader.section].handler(key, value, switch_value);
}

// Splits the current line (and any lines joined to it) into tokens and applies them.
void read_tokens() {
    // Tokens split at any character 0x20 or below, and a ';' ends the line as a comment. A
    // backslash as the line's last character joins the next entry line to the token in progress,
    // after that line's leading blanks: "stereo=o\" followed by "  n" gives "stereo=on".
    int pos = 0;
    reader.token_length = 0;
    while (!reader.stopped) {
        if (pos >= reader.length) {
            if (reader.token_length > 0) {
                apply_token();
            }
            return;
        }
        const char c = reader.line[pos];
        if (c == '\\' && pos == reader.length - 1) {
            // A continuation with no line left is a BADARG carrying the token read so far.
            if (!next_entry_line()) {
                reader.token[reader.token_length] = '\0';
                bad_argument(reader.token);
                return;
            }
            pos = 0;
            while (pos < reader.length && static_cast<unsigned char>(reader.line[pos]) <= 0x20) {
                ++pos;
            }
            continue;
        }
        if (static_cast<unsigned char>(c) <= 0x20 || c == ';') {
            if (reader.token_length > 0) {
                apply_token();
            }
            if (c == ';') {
                return;
            }
            ++pos;
            continue;
        }
        // A token that reaches kIniTokenLength with more characters to come is a BADARG.
        if (reader.token_length == kIniTokenLength) {
            reader.token[reader.token_length] = '\0';
            bad_argument(reader.token);
            return;
        }
        reader.token[reader.token_length++] = c;
        ++pos;
    }
}

}  // namespace

// Values arrive lowered, so "Yes", "no", "nope" and "none" count by their first letter alone. "on"
// and "off" must match whole; an empty value or anything else gives -1.
int ini_switch_value(const char* value) {
    if (value[0] == 'n' || std::strcmp(value, "off") == 0) {
        return 0;
    }
    if (value[0] == 'y' || std::strcmp(value, "on") == 0) {
        return 1;
    }
    return -1;
}

// Prints the section, key and value, then waits for a key. The entry is not applied, but reading
// goes on.
void ini_bad_data(const char* section, const char* key, const char* value) {
    cprintf("ERROR - BAD data in INI file:\n");
    cprintf("[%s]\n%s = %s\n", section, key, value);
    cprintf("press any key to continue\n");
    wait_key();
}

// A value reading 1 (such as "on" or "yes") enters debug mode and one reading 0 leaves it;
// anything else is bad data.
void ini_debug_key(const char* section, const char* key, const char* value, int switch_value) {
    if (switch_value == 1) {
        settings.debug = 1;
        cprintf("\n---  Entering Debug Mode ---\nSection == [%s]\n", section);
    } else if (switch_value == 0) {
        settings.debug = 0;
    } else {
        ini_bad_data(section, key, value);
    }
}

// The file to append to: the settings-directory file that was read, if any; otherwise the plain
// name when a file was found elsewhere or no settings directory exists; otherwise a path in the
// settings directory.
std::string ini_append_name(const char* file_name) {
    if (!ini_found_in_settings.empty()) {
        return ini_found_in_settings;
    }
    const std::string settings_directory = dos_settings_directory();
    if (ini_found_elsewhere || settings_directory.empty()) {
        return file_name;  // the current directory, which the next start reads first
    }
    std::error_code error;
    // The error_code form does not throw, so when the directory cannot be made the path is still
    // returned.
    std::filesystem::create_directories(settings_directory, error);
    return settings_directory + "/" + file_name;
}

void ini_read(const char* file_name) {
    // Both the reader and the locate flags are reset, so ini_append_name reflects only this call.
    reader = IniReader{};
    ini_found_in_settings.clear();
    ini_found_elsewhere = false;
    std::FILE* file = open_ini_anywhere(file_name);
    if (file == nullptr) {
        return;
    }
    // Read whole under a shared lock, so that a record another process is adding (key I) is
    // seen whole or not at all, and released before any report waits for a key.
    dos_lock_file(file, DosLock::shared);
    reader.text = text_before_end_mark(file);
    std::fclose(file);
    // Each entry line is tokenized in full; headers met inside next_entry_line switch the section
    // between lines.
    while (!reader.stopped && next_entry_line()) {
        read_tokens();
    }
    // Reset again so the file text is released and no state is left for the next read.
    reader = IniReader{};
}
