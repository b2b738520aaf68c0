// The yardstick every benchmark is reported against: one 64 KB memcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

// Both buffers are 64 KB and aligned to 64 bytes.
alignas(64) std::uint8_t yardstick_from[65536];
alignas(64) std::uint8_t yardstick_to[65536];

void BM_Memcpy64K(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(yardstick_to, yardstick_from, sizeof yardstick_to);
        // The copy's result is never read; these two calls keep the compiler from dropping it.
        benchmark::DoNotOptimize(yardstick_to);
        benchmark::ClobberMemory();
    }
    // Reports 65,536 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof yardstick_to));
}
BENCHMARK(BM_Memcpy64K);

}  // namespace
