#include "host/window/window_title.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "effects/effect_table.h"

namespace {

TEST(WindowTitle, NamesTheWaveFlameAndDisplayInUse) {
    reset_settings();
    reset_effect_tables();
    EXPECT_EQ(host::window_title(host::EffectNames{}), "Morvane");
    settings.current_wave = 1;
    settings.flame = 2;
    settings.display = 0;
    const host::EffectNames effects = host::current_effects();
    EXPECT_EQ(effects, (host::EffectNames{1, 2, 0}));
    EXPECT_EQ(host::window_title(effects), std::string("Morvane - ") + wave_table[1].name + ", " +
                                               flame_table[2].name + ", " + display_table[0].name);
    // What a key of the window's own did stands in for the effects while it is shown.
    EXPECT_EQ(host::window_title(effects, "full screen (Alt+Enter)"),
              "Morvane - full screen (Alt+Enter)");
    // An index outside a table names nothing rather than reading past it.
    settings.flame = static_cast<std::int16_t>(flame_count());
    EXPECT_EQ(host::window_title(host::current_effects()), "Morvane");
    reset_settings();
}

}  // namespace
