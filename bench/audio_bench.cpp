// The audio front end with the debug source, and the silence and beat test of a fetched
// block, against the 64 KB memcpy yardstick.
#include <benchmark/benchmark.h>

#include "audio/audio.h"
#include "audio/debug_source.h"
#include "config/settings.h"
#include "core/random.h"

namespace {

void BM_GetAudioBlockDebug(benchmark::State& state) {
    reset_settings();
    reset_audio();
    settings.debug = 1;
    morvane_srand(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_audio_block());
    }
}
BENCHMARK(BM_GetAudioBlockDebug);

// A driver whose block is always ready: measures the front end's own work per block.
int ready_fetch(int) { return 1; }
void no_start() {}

void BM_GetAudioBlockLevels(benchmark::State& state) {
    reset_settings();
    reset_audio();
    settings.debug = 1;
    debug_fill_block();  // a loud block to test
    settings.debug = 0;
    audio_driver.start = no_start;
    audio_driver.fetch = ready_fetch;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_audio_block());
    }
}
BENCHMARK(BM_GetAudioBlockLevels);

}  // namespace
