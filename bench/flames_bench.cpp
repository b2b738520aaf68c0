// Every flame on a busy picture (the flames cost the same whatever the pixel values).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "core/tables.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"

namespace {

void BM_Flame(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    build_decay_table();
    std::mt19937 random(7);
    for (int i = 0; i < kPictureSize; ++i) {
        work_picture[i] = static_cast<std::uint8_t>(random());
    }
    for (auto _ : state) {
        flame_table[index].run();
        benchmark::ClobberMemory();
    }
    state.SetLabel(flame_table[index].name);
}
BENCHMARK(BM_Flame)->DenseRange(0, 14);

}  // namespace
