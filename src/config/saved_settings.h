// Saved settings lines ([oldini]) : reading, applying, writing.
#pragma once

#include <cstdint>

constexpr int kSavedSlots = 50;

struct SavedSetting {
    std::int16_t values[20];
};

extern SavedSetting saved_settings[kSavedSlots];
extern std::int16_t saved_count;

void apply_saved(int index);
// Start-up step: decides by `personal` whether a saved line is applied, and applies it.
void apply_startup_saved();
// Key I: appends the current settings to the INI file and stamps the outcome.
void write_saved_setting();
