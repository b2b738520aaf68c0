// One frame (flame, wave, display) averaged over every combination of the three tables: the
// iterations walk through all flame x wave x display triples in turn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "audio/audio.h"
#include "config/settings.h"
#include "core/tables.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/waves.h"
#include "palette/colour_tables.h"
#include "pc/machine/machine.h"
#include "platform/video_modes.h"

namespace {

void BM_Frame(benchmark::State& state) {
    const bool vesa = state.range(0) != 0;
    pc::MachineConfig config;
    config.vga_bytes_per_second = 0;
    pc::Machine machine(config);
    pc::install(&machine);
    reset_settings();
    reset_pictures();
    reset_waves();
    build_decay_table();
    build_sine_table();
    build_colour_tables();
    settings.vesa = vesa ? 1 : 0;
    set_graphics_mode(settings.vesa);
    // A loud two-channel block: a low tone left, a higher one right, with a little noise.
    std::mt19937 random(5);
    for (int i = 0; i < kBlockFrames; ++i) {
        sample_block[2 * i] =
            static_cast<std::int16_t>(128 + 100 * std::sin(i * 0.05) + random() % 16 - 8);
        sample_block[2 * i + 1] =
            static_cast<std::int16_t>(128 + 90 * std::sin(i * 0.21) + random() % 16 - 8);
    }
    const int flames = flame_count();
    const int waves = wave_count();
    const int displays = display_count();
    const int combinations = flames * waves * displays;
    int i = 0;
    for (auto _ : state) {
        flame_table[i % flames].run();
        wave_table[(i / flames) % waves].run();
        display_table[i / (flames * waves)].run();
        i = (i + 1) % combinations;
        benchmark::ClobberMemory();
    }
    state.SetLabel(vesa ? "VBE" : "13h");
    pc::install(nullptr);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1);

}  // namespace
