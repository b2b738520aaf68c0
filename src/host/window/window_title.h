// The window title: "Morvane", and once the visualiser runs, the names of the wave, flame
// and display in use; for a few seconds after a key of the window's own acted, what it did.
#pragma once

#include <string>

namespace host {

struct EffectNames {
    int wave = -1, flame = -1, display = -1;  // -1: none in use yet
    bool operator==(const EffectNames&) const = default;
};

// The effects Morvane has in use now (indices into its tables; -1 when out of range).
EffectNames current_effects();

// "Morvane" or "Morvane - Dot HS, <flame>, <display>"; with a notice of what a key of the
// window's own just did, "Morvane - <notice>" instead.
std::string window_title(const EffectNames& effects, const std::string& notice = {});

// The window's own keys, for the title at the start of a run ("keys: F12 screenshot; ...");
// Ctrl+E only with a CD drive.
std::string window_keys_notice(bool cd_drive);

}  // namespace host
