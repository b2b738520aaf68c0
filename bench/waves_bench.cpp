// Every wave on a loud random block, against the 64 KB memcpy yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "audio/audio.h"
#include "config/settings.h"
#include "core/tables.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/waves.h"
#include "palette/colour_tables.h"

namespace {

// Fills sample_block from a fixed seed with values from 0 to 255, so every run and every wave sees
// the same loud block.
void loud_random_block() {
    std::mt19937 generator(1234);
    std::uniform_int_distribution<int> value(0, 255);
    for (std::int16_t& v : sample_block) v = static_cast<std::int16_t>(value(generator));
}

void BM_Wave(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    reset_settings();
    reset_pictures();
    reset_waves();
    build_colour_tables();
    build_sine_table();
    settings.palette_table = 2;
    loud_random_block();
    // Labels the run with the wave's name and takes its function once, so the loop times only the
    // wave.
    state.SetLabel(wave_table[index].name);
    const EffectFunction wave = wave_table[index].run;
    for (auto _ : state) {
        wave();
        benchmark::ClobberMemory();
    }
}
// One run for each wave_table index from 0 to 23.
BENCHMARK(BM_Wave)->DenseRange(0, 23);

}  // namespace
