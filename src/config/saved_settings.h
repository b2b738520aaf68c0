// Saved settings lines ([oldini]) : reading, applying, writing.
#pragma once

#include <cstdint>

constexpr int kSavedSlots = 50;
constexpr int kSavedValues = 20;

struct SavedSetting {
    std::int16_t values[kSavedValues];
};

extern SavedSetting saved_settings[kSavedSlots];
extern std::int16_t saved_count;

void apply_saved(int index);
// The rule `personal` sets: the index of the saved line to apply now, or -1 for none
// (always: one at random; random: two times in three; never or no lines: none). Start-up and
// the random changes both decide with it.
int pick_saved_setting();
// Start-up step: decides by `personal` whether a saved line is applied, and applies it.
void apply_startup_saved();
// Key I: appends the current settings to the INI file and stamps the outcome.
void write_saved_setting();

// The handler of the [oldini] section of the INI reader.
void oldini_section(const char* key, const char* value, int switch_value);
// Twenty numbers joined by single underscores; false when fewer were found.
bool parse_saved_line(const char* text, SavedSetting* entry);
// The oldini line of `entry`, without "oldini=" and without a line feed.
void format_saved_line(const SavedSetting& entry, char* text, int size);

// Empty table (tests start clean).
void reset_saved_settings();
