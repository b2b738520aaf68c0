// The option scanner and the handlers of the options.
#include "config/command_line.h"

#include <cstdint>
#include <cstring>

#include "config/decimal.h"
#include "config/settings.h"
#include "effects/effect_table.h"
#include "pc/machine/services.h"

// Index into argv of the element being scanned. It starts at 1 to pass over argv[0], and
// parse_command_line resets it.
int option_index = 1;
char* option_cursor = nullptr;
char* option_argument = nullptr;

// Letters can be grouped in one element, so "-ms" gives 'm' and then 's'. An option with an
// argument takes the rest of its element ("-T50"), or the whole next element when that rest is
// empty ("-T 50").
int next_option(int argc, char** argv, const char* optstring) {
    option_argument = nullptr;
    if (option_index >= argc) {
        return -1;
    }
    // A new element must start with '-', otherwise the scan ends with the element unread. "--" and
    // "-/" are consumed and end the scan, so first_unread_argument points past them.
    if (option_cursor == nullptr) {
        char* element = argv[option_index];
        if (element == nullptr || element[0] != '-') {
            return -1;
        }
        if (element[1] == '-' || element[1] == '/') {
            ++option_index;
            return -1;
        }
        option_cursor = element + 1;
    }
    const char c = *option_cursor++;
    // A bare "-" reaches here on its first character: the element is consumed and the scan ends.
    if (c == '\0') {
        ++option_index;
        option_cursor = nullptr;
        return -1;
    }
    const char* spec = std::strchr(optstring, c);
    // A ':' typed as a letter is refused, since in optstring colons only mark options that take an
    // argument.
    if (c == ':' || spec == nullptr) {
        return '?';
    }
    // The scan moves to the next element only once this element's last letter is used, so the
    // cursor stays inside a group between calls.
    if (spec[1] != ':') {
        if (*option_cursor == '\0') {
            ++option_index;
            option_cursor = nullptr;
        }
        return static_cast<unsigned char>(c);
    }
    // The current element counts as consumed whether the argument was glued to the letter or comes
    // next.
    ++option_index;
    if (*option_cursor != '\0') {
        option_argument = option_cursor;
    } else if (option_index < argc && argv[option_index] != nullptr) {
        option_argument = argv[option_index++];
    } else {
        // With no element left for the argument, the letter is reported as '?'.
        option_cursor = nullptr;
        return '?';
    }
    option_cursor = nullptr;
    return static_cast<unsigned char>(c);
}

namespace {

// Keeps the low 16 bits as a signed value: 70000 becomes 4464, and -1 stays -1.
std::int16_t low_bits(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

void bad_option(int letter) {
    bios_set_cursor(0, 23);
    cprintf("Unknown/bad option -%c  ", letter);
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

}  // namespace

// Resets the scanner state, so each call scans again from argv[1]. Options apply in order, so a
// later option overrides an earlier one that sets the same field.
int parse_command_line(int argc, char** argv) {
    option_index = 1;
    option_cursor = nullptr;
    option_argument = nullptr;
    int help_requests = 0;
    int bad_options = 0;
    for (int c; (c = next_option(argc, argv, kOptionString)) != -1;) {
        // An option without an argument sees n = 0. A numeric argument is read whole, then each
        // case limits it or cuts it to 16 bits.
        const std::int32_t n = option_argument != nullptr ? decimal_number(option_argument) : 0;
        switch (c) {
            case '?':
                ++help_requests;
                break;
            // Each D or x raises the debug level by one, so "-DD" gives level 2.
            case 'D':
            case 'x':
                ++settings.debug;
                bios_set_cursor(0, 23);
                cprintf("Debug Mode (Soundcard not used) (level %d)  ", settings.debug);
                break;
            case 'S':
                settings.soundcard = 0;
                break;
            case 'G':
                settings.soundcard = 1;
                break;
            case 'O':
                settings.soundcard = 2;
                break;
            case 'P':
                settings.soundcard = 3;
                break;
            case 'C':
                settings.source = 0;
                break;
            case 'L':
                settings.source = 1;
                break;
            case 'M':
                settings.source = 2;
                break;
            // Naming a CD track also makes the CD (source 0) the input source.
            case 'c':
                settings.cdtrack = low_bits(n);
                settings.source = 0;
                break;
            case 'X':
                settings.pcx = 0;
                break;
            case 'e':
                settings.external_pal = 0;
                break;
            case 'i':
                settings.internal_pal = 0;
                break;
            case 'd':
                settings.pause = 1;
                break;
            case 'l':
                settings.locked = 1;
                break;
            case 'm':
                settings.stereo = 0;
                break;
            case 's':
                settings.stereo = 1;
                break;
            case 'r':
                settings.refresh = 1;
                break;
            case 'T':
                settings.mintime = limited(n, 0, 32000);
                break;
            case 'R':
                // Out-of-range values are clamped: "-R0" gives 1 and "-R40000" gives 32000.
                settings.randtime = limited(n, 1, 32000);
                break;
            case 'Q':
                settings.quiet = limited(n, 0, INT16_MAX);
                break;
            case 'b':
                settings.beatframes = low_bits(n);
                break;
            case 'B':
                settings.beatlevel = low_bits(n);
                break;
            case 'V':
                settings.input_vol = low_bits(n);
                break;
            case 'v': {
                // The value is cut to 16 bits before the test: "-v3000" gives 0, while "-v70000"
                // becomes 4464, which is at least 4000 and so is kept.
                const auto rate = static_cast<std::uint16_t>(n);
                settings.vu_rate = rate < 4000 ? 0 : rate;
                break;
            }
            case 'f':
                settings.flame = limited(n, 0, INT16_MAX);
                break;
            case 'w':
                // The remainder keeps the wave below the table's count. A negative argument gives
                // a negative remainder, which limited raises to 0.
                settings.wave = limited(n % wave_count(), 0, INT16_MAX);
                break;
            case 'p':
                settings.palette = limited(n, 0, INT16_MAX);
                break;
            case 'q':
            case 't':
                if (!copy_path(c == 'q' ? settings.string_file : settings.table_file,
                               option_argument)) {
                    bad_option(c);
                    ++bad_options;
                }
                break;
            default:
                bad_option(c);
                ++bad_options;
                break;
        }
    }
    // A '?' counts here whether it came from the help option or from an unknown letter, so either
    // one makes the result nonzero.
    return help_requests + bad_options;
}

// Meaningful after parse_command_line: the index just past the last element the scanner consumed.
int first_unread_argument() {
    return option_index;
}
