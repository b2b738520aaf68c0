#include "core/idle.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "core/state.h"
#include "data/font_8x14.h"
#include "effects/pictures.h"
#include "palette/colour_tables.h"
#include "pc/machine/services.h"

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

// Reads text lines as the run-time library's text mode does: CR before LF dropped, and
// Ctrl-Z ends the file like its real end, so nothing after it is read.
class TextLineReader {
  public:
    explicit TextLineReader(std::FILE* file) : file_(file) {}

    // Reads up to capacity - 1 characters, through a line feed if one comes first. Returns
    // the number read (NULs included), 0 at the end of the file.
    int read(char* line, int capacity, bool& ended_by_newline) {
        int length = 0;
        ended_by_newline = false;
        while (!ended_ && length < capacity - 1) {
            int c = std::fgetc(file_);
            if (c == EOF || c == 0x1A) {
                ended_ = true;
                break;
            }
            if (c == '\r') {
                const int next = std::fgetc(file_);
                if (next == '\n') {
                    c = '\n';
                } else if (next != EOF) {
                    std::ungetc(next, file_);
                }
            }
            line[length++] = static_cast<char>(c);
            if (c == '\n') {
                ended_by_newline = true;
                break;
            }
        }
        line[length] = '\0';
        return length;
    }

    bool ended() const { return ended_; }

  private:
    std::FILE* file_;
    bool ended_ = false;
};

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
    TextLineReader reader(file);
    char line[kFileLineLength + 1];
    bool ended_by_newline = false;
    for (int entry = 0; entry < kFileLines; ++entry) {
        const int length = reader.read(line, sizeof line, ended_by_newline);
        if (length == 0 || (!ended_by_newline && reader.ended())) {
            break;  // the end, or a last line without a newline, which is not used
        }
        // The newline, or the last character of a split line, goes. The length read counts
        // from the start of the buffer, so a line holding NULs never reaches before it.
        line[length - 1] = '\0';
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
