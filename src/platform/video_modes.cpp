// Placeholder until the real video modes land: mode 13h only.
#include "platform/video_modes.h"

#include "config/settings.h"
#include "pc/services.h"

void set_graphics_mode(int) {
    settings.vesa = 0;
    bios_set_mode(0x13);
}
void set_text_mode() { bios_set_mode(3); }
int vbe_set_window(int) { return 0; }
int vesa_probe(std::FILE*) { return 0; }
