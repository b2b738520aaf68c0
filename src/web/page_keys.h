// A key pressed in the page, as the browser names it (KeyboardEvent key and code), becomes
// the keyboard-BIOS code the window would give for the same key.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace web {

struct PageKey {
    std::string_view key;   // KeyboardEvent.key: "w", "W", "Escape", "F1", "ArrowUp", ...
    std::string_view code;  // KeyboardEvent.code: "KeyW", "Digit1", ...
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The BIOS code (scan code << 8 | character), or nothing for keys the program never sees
// (modifiers alone, dead keys, characters outside code page 437).
std::optional<std::uint16_t> bios_key_for(const PageKey& key);

}  // namespace web
