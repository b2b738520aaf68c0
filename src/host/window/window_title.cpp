/*
 * Turns the effect indices held in the settings into the window title: an index outside its table
 * becomes -1, and a title gets the effect names only when all three are valid, while a notice
 * replaces them.
 */
#include "host/window/window_title.h"

#include "config/settings.h"
#include "effects/effect_table.h"

namespace host {
namespace {

// An index counts only if 0 <= index < count; with 3 waves, 3 is out of range and gives -1.
int in_range(int index, int count) {
    return index >= 0 && index < count ? index : -1;
}

}  // namespace

EffectNames current_effects() {
    EffectNames names;
    names.wave = in_range(settings.current_wave, wave_count());
    names.flame = in_range(settings.flame, flame_count());
    names.display = in_range(settings.display, display_count());
    return names;
}

std::string window_title(const EffectNames& effects, const std::string& notice) {
    if (!notice.empty()) {
        return "Morvane - " + notice;
    }
    if (effects.wave < 0 || effects.flame < 0 || effects.display < 0) {
        return "Morvane";
    }
    // Reached only with all three indices checked against their tables' counts by current_effects.
    return std::string("Morvane - ") + wave_table[effects.wave].name + ", " +
           flame_table[effects.flame].name + ", " + display_table[effects.display].name;
}

std::string window_keys_notice(bool cd_drive) {
    return std::string("keys: F12 screenshot; Alt+Enter full screen") +
           (cd_drive ? "; Ctrl+E eject the CD" : "");
}

}  // namespace host
