// Placeholder screens until the real ones land.
#include "screens/screens.h"

#include "pc/services.h"

// Decodes nothing: the bytes at `destination` keep whatever they held, whatever data and length
// are passed.
void unpack_screen(const std::uint8_t*, std::uint8_t*, int) {}
// Both coordinates are narrowed to a byte before the BIOS call, so values outside 0..255 wrap.
void text_goto(int column, int row) {
    bios_set_cursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
}
// Neither moves the cursor nor writes any cell.
void text_put(int, int, const char*) {}
void show_startup_screen() {}
void show_help_screen() {}
void show_statistics_screen() {}
void show_credits_screen() {}
void show_closing_screen() {}
void flame_option_screen() {}
void wave_option_screen() {}
void display_option_screen() {}
