// Fuzzes the saved settings line: the [oldini] reader, the writer's format read back, and
// applying an entry. The first input byte shapes the run (how many palettes and tables are
// loaded, which effects are switched off); the rest is the value of an oldini= entry. An
// applied entry must leave every setting inside the range the keys keep.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/saved_settings.h"
#include "config/settings.h"
#include "effects/effect_table.h"
#include "effects/translate.h"
#include "fuzz_machine.h"
#include "palette/palette_bank.h"

namespace {

bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

void switch_off(EffectEntry* table, int count, std::uint8_t pattern) {
    for (int i = 0; i < count; ++i) {
        table[i].enabled = (pattern >> (i % 8) & 1) != 0 ? 0 : 255;
    }
}

void check_applied() {
    using fuzz::check;
    check(within(settings.mintime, 0, 32000), "mintime");
    check(within(settings.randtime, 1, 32000), "randtime");
    check(settings.quiet >= 0, "quiet");
    check(within(settings.palette_table, 0, 9), "palette_table");
    check(within(settings.locked, 0, 1), "locked");
    check(within(settings.silence_level, 0, 127), "silence_level");
    check(within(settings.m_key_mode, 0, 2), "m_key_mode");
    check(within(settings.fft, 0, 1) && within(settings.fft_active, 0, 1), "fft");
    check(settings.beatlevel >= 0 && settings.beatframes >= 0, "beat");
    check(within(settings.stereo, 0, 1), "stereo");
    check(within(settings.translate, 0, table_choices - 1) || settings.translate == 0, "translate");
    check(within(settings.flame, 0, flame_count() - 1), "flame");
    check(within(settings.display, 0, display_count() - 1), "display");
    check(within(settings.current_wave, 0, wave_count() - 1), "current_wave");
    // A negative saved palette stays as it was; any other lies inside the bank.
    check(settings.palette < 0 || palette_count == 0 || settings.palette < palette_count,
          "palette");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    fuzz::machine();
    const std::uint8_t shape = data[0];
    reset_settings();
    reset_saved_settings();
    reset_effect_tables();
    palette_count = static_cast<std::int16_t>(shape & 3 ? (shape & 3) * 7 : 0);
    table_choices = static_cast<std::int16_t>(shape >> 2 & 3);
    if (shape & 0x10) {
        switch_off(wave_table, wave_count(), data[size - 1]);
    }
    if (shape & 0x20) {
        switch_off(flame_table, flame_count(), static_cast<std::uint8_t>(~data[size - 1]));
    }
    if (shape & 0x40) {
        switch_off(display_table, display_count(), 0xFF);  // every display off
    }

    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    SavedSetting parsed{};
    const bool good = parse_saved_line(value.c_str(), &parsed);
    oldini_section("oldini", value.c_str(), -1);
    fuzz::check(saved_count == (good ? 1 : 0), "the reader and the parser disagree");
    if (!good) {
        return 0;
    }
    char line[kSavedValues * 8];
    format_saved_line(parsed, line, sizeof line);
    SavedSetting again{};
    fuzz::check(parse_saved_line(line, &again), "a written line does not read back");
    for (int i = 0; i < kSavedValues; ++i) {
        fuzz::check(again.values[i] == parsed.values[i], "a written value reads back changed");
    }
    apply_saved(0);
    check_applied();
    return 0;
}
