// Placeholder until the real idle messages land.
#include "core/idle.h"

void stamp_text(std::int16_t, std::int16_t, std::int16_t, std::int16_t, const char*) {}
int load_idle_messages(const char*) {
    return 0;
}
void draw_idle_message() {}
