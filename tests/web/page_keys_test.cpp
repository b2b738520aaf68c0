#include "web/page_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Keys as a browser reports them become the codes the window gives for the same keys.
TEST(PageKeys, BrowserKeysGiveTheWindowsCodes) {
    const struct {
        web::PageKey key;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {{"w", "KeyW"}, 0x1177},
        {{"W", "KeyW", true}, 0x1157},
        {{"!", "Digit1", true}, 0x0221},
        {{"F1", "F1"}, 0x3B00},
        {{"F1", "F1", true}, 0x5400},
        {{"F1", "F1", false, true}, 0x5E00},
        {{"F1", "F1", false, false, true}, 0x6800},
        {{"F12", "F12"}, 0x8600},
        {{"Escape", "Escape"}, 0x011B},
        {{"Enter", "NumpadEnter"}, 0x1C0D},
        {{"Tab", "Tab", true}, 0x0F00},
        {{"PageDown", "PageDown"}, 0x5100},
        // With Alt or Ctrl the physical key counts: Alt+C on a layout where it types "ç".
        {{"ç", "KeyC", false, false, true}, 0x2E00},
        {{"a", "KeyA", false, true}, 0x1E01},
        {{"1", "Digit1", false, false, true}, 0x7800},
        // Code page 437's upper half types with scan code 0.
        {{"é", "Digit2"}, 0x0082},
        // No key of the program's: a modifier alone, a dead key, a character outside 437.
        {{"Shift", "ShiftLeft", true}, std::nullopt},
        {{"Dead", "BracketLeft"}, std::nullopt},
        {{"€", "KeyE"}, std::nullopt},
        {{"ab", "KeyA"}, std::nullopt},
        {{"F13", "F13"}, std::nullopt},
        {{"", ""}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(web::bios_key_for(c.key), c.code) << c.key.key << " " << c.key.code;
    }
}

}  // namespace
