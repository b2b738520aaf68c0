// Placeholder until the saved settings lines land.
#include "config/saved_settings.h"

SavedSetting saved_settings[kSavedSlots];
std::int16_t saved_count = 0;

void apply_saved(int) {}
void apply_startup_saved() {}
void write_saved_setting() {}
