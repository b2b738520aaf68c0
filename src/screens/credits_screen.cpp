// The credits screen with its scrolling window, and the closing screen.
#include <cstring>

#include "pc/machine/services.h"
#include "platform/pc_services.h"
#include "screens/packed_screens.h"
#include "screens/screens.h"

namespace {

constexpr int kWindowRow = 16;
constexpr int kWindowLines = 7;
constexpr int kWindowColumn = 3;
// The first picture stays 500 + 500 + 400 ms, every later one 400 ms; a key is looked for
// after each part.
constexpr std::uint16_t kFirstPicture[] = {500, 500, 400};
constexpr std::uint16_t kPictureMs = 400;

// Window line j shows list line (start + j) mod 64, padded with blanks to the full width;
// only the characters are written, the colours stay those of the packed screen.
void draw_credits_window(int start) {
    for (int j = 0; j < kWindowLines; ++j) {
        const char* line = credits_scroll[(start + j) % kCreditsLines];
        char padded[kCreditsWidth + 1];
        std::memset(padded, ' ', kCreditsWidth);
        std::memcpy(padded, line, strnlen(line, kCreditsWidth));
        padded[kCreditsWidth] = '\0';
        text_put(kWindowColumn, kWindowRow + j, padded);
    }
    text_goto(0, 24);
}

// Waits `ms` milliseconds; true when a key is then waiting.
bool wait_for_key(std::uint16_t ms) {
    delay_ms(ms);
    return kbhit() != 0;
}

}  // namespace

void show_credits_screen() {
    unpack_screen(packed_credits_screen.data, text_video_memory(), packed_credits_screen.length);
    draw_credits_window(0);
    for (const std::uint16_t part : kFirstPicture) {
        if (wait_for_key(part)) {
            return;  // the caller reads the key
        }
    }
    for (int start = 1;; start = (start + 1) % kCreditsLines) {
        draw_credits_window(start);
        if (wait_for_key(kPictureMs)) {
            return;
        }
    }
}

void show_closing_screen() {
    std::uint8_t* cells = text_video_memory();
    unpack_screen(packed_closing_screen.data, cells, packed_closing_screen.length);
    for (int column = 0; column < kTextColumns; ++column) {
        const int cell = (kTextRows - 1) * kTextColumns + column;
        cells[cell * 2] = ' ';
        cells[cell * 2 + 1] = 0x07;
    }
    text_goto(0, 23);
}
