// Placeholder key handling until the real one lands: Esc leaves, anything else arms a change.
#include "core/keys.h"

#include "core/state.h"
#include "pc/services.h"

std::int16_t read_key() {
    std::int16_t code = 0;
    while (bios_key_ready()) {
        code = static_cast<std::int16_t>(bios_read_key() & 0xFF);
    }
    return code;
}

void act_on_key(std::int16_t code) {
    if (code == 27) {
        core.exit_requested = 1;
    } else if (code == 0) {
        core.change_pending = 1;
    }
}
void random_change() {}
void paste_picture() {}
