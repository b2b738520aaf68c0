#include "core/idle.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "core/state.h"
#include "data/font_8x14.h"
#include "effects/pictures.h"
#include "palette/colour_tables.h"
#include "pc/services.h"

namespace {

constexpr char kBuiltInMessages[kIdleMessages][kIdleMessageLength] = {
    " Wheres the music? ", "       JOLT !      ", "      Hey, You!!   ", " Turn The Music On ",
    "    Lets Party!!!  ", "  Static Lanterns  ", "  Neon Rain Waltz  ", "     The Kelbo     ",
    "  Pixel Quest III  ", "  Fizzle Pop Cola  ", " Press F1 for help ", "Consume!           ",
    " Captain Marrowby  ", "Wheres Morvane 6.0?", "   Subliminal Ads  ", "Read a book        ",
    "     Get a life....", "      SMILE!       ", "    Morvane 5.3    ", " Kelbo Productions ",
};

constexpr int kFileLineLength = 253;
constexpr int kFileLines = 19;  // entry 19 always keeps its built-in text

void put_pixel(std::int32_t row, std::int32_t column, std::uint8_t colour) {
    // Columns run on into the neighbouring rows, as the picture is one flat array; only
    // what would leave the picture altogether is dropped.
    const std::int32_t offset = row * kPictureWidth + column;
    if (offset >= 0 && offset < kPictureSize) {
        work_picture[offset] = colour;
    }
}

// Reads one line as the run-time library's text mode does: CR before LF dropped, Ctrl-Z
// ends the file. Returns false at the end of the file with nothing read.
bool read_text_line(std::FILE* file, char* line, int capacity, bool& ended_by_newline) {
    int length = 0;
    ended_by_newline = false;
    while (length < capacity - 1) {
        int c = std::fgetc(file);
        if (c == EOF || c == 0x1A) {
            break;
        }
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        line[length++] = static_cast<char>(c);
        if (c == '\n') {
            ended_by_newline = true;
            break;
        }
    }
    line[length] = '\0';
    return length > 0;
}

}  // namespace

char idle_messages[kIdleMessages][kIdleMessageLength];

void reset_idle_messages() {
    std::memcpy(idle_messages, kBuiltInMessages, sizeof idle_messages);
}

namespace {
// The table starts with the built-in texts.
const bool idle_messages_ready = (reset_idle_messages(), true);
}  // namespace

void stamp_text(std::int16_t x, std::int16_t y, std::int16_t scale, std::int16_t colour,
                const char* text) {
    if (scale <= 0 || text == nullptr || text[0] == '\0') {
        return;
    }
    const bool upright = settings.display == 0;
    const auto pixel_colour = static_cast<std::uint8_t>(colour);
    std::int32_t left = x;
    for (const char* c = text; *c != '\0'; ++c) {
        const std::uint8_t* glyph = font_8x14[static_cast<std::uint8_t>(*c)];
        for (int glyph_row = 0; glyph_row < font_8x14_height; ++glyph_row) {
            for (int bit = 0; bit < font_8x14_width; ++bit) {
                if ((glyph[glyph_row] & (0x80 >> bit)) == 0) {
                    continue;
                }
                for (int dy = 0; dy < scale; ++dy) {
                    const std::int32_t r = y + glyph_row * scale + dy;
                    const std::int32_t row = upright ? r : kVisibleRows - 1 - r;
                    for (int dx = 0; dx < scale; ++dx) {
                        put_pixel(row, left + bit * scale + dx, pixel_colour);
                    }
                }
            }
        }
        left += font_8x14_width * scale;
    }
}

int load_idle_messages(const char* file_name) {
    std::FILE* file = dos_fopen(file_name, "r");
    if (file == nullptr) {
        return 0;
    }
    char line[kFileLineLength + 1];
    bool ended_by_newline = false;
    for (int entry = 0; entry < kFileLines; ++entry) {
        if (!read_text_line(file, line, sizeof line, ended_by_newline)) {
            break;
        }
        if (!ended_by_newline && std::feof(file)) {
            break;  // a last line without a newline is not used
        }
        line[std::strlen(line) - 1] = '\0';  // the newline (or the last of a split line)
        std::snprintf(idle_messages[entry], kIdleMessageLength, "%.20s", line);
    }
    std::fclose(file);
    return 1;
}

void draw_idle_message() {
    const char* message = idle_messages[core.idle_message];
    const std::int16_t* colours = &colour_table[0][0];
    constexpr int kColourEntries = 10 * 256;
    const int table_start = settings.palette_table * 256;
    int second = table_start + core.silence_frames - 255;
    if (second >= kColourEntries) {
        second = kColourEntries - 1;  // past the last table: its last entry
    }
    stamp_text(0, core.idle_row, 2, static_cast<std::int16_t>(colours[table_start] & 0xFF),
               message);
    stamp_text(1, static_cast<std::int16_t>(core.idle_row + 1), 2,
               static_cast<std::int16_t>(colours[second] & 0xFF), message);
}
