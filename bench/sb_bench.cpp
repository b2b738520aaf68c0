// The direct Sound Blaster driver: one fetch (block copy, trigger search, sample block) and
// one block through the virtual card end to end (sampling, mixer, DMA, IRQ handler, fetch).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "audio/audio.h"
#include "audio/audiosbp.h"
#include "bench_tone.h"
#include "config/settings.h"
#include "core/state.h"
#include "pc/machine/machine.h"
#include "pc/sound/sound_blaster.h"

namespace {

struct SbBench {
    std::unique_ptr<pc::Machine> machine;
    BenchTone tone;

    explicit SbBench(int stereo) {
        reset_settings();
        reset_core_state();
        reset_audio();
        reset_audiosbp();
        pc::MachineConfig config;
        config.exit_throws = true;
        machine = std::make_unique<pc::Machine>(config);
        pc::install(machine.get());
        machine->analogue_inputs().line = &tone;
        pc::attach_sound_blaster(*machine, pc::SoundBlasterConfig{});
        sbpro_init();
        settings.source = input_line;
        settings.sample_rate = 44100;
        settings.stereo = static_cast<std::int16_t>(stereo);
        audio_driver.start();
    }
    ~SbBench() {
        reset_audiosbp();
        pc::install(nullptr);
    }
};

void BM_SbFetch(benchmark::State& state) {
    SbBench bench(static_cast<int>(state.range(0)));
    // A recorded block of a tone sits in the ring; the card itself stays idle.
    for (int i = 0; i < 2 * DMA_BLOCK_LEN; ++i) {
        sbp.block_table[0][i] = static_cast<std::uint8_t>(128 + 100 * std::sin(i * 0.3));
    }
    sbp.idle = 0;
    for (auto _ : state) {
        sbp.ring_read = 0;
        sbp.ring_write = 1;
        sbp.ring_filled = 1;
        benchmark::DoNotOptimize(audio_driver.fetch(0));
        benchmark::DoNotOptimize(sample_block[0]);
    }
    state.SetBytesProcessed(state.iterations() * DMA_BLOCK_LEN);
}
BENCHMARK(BM_SbFetch)->Arg(0)->Arg(1);

void BM_SbCardBlock(benchmark::State& state) {
    SbBench bench(1);
    audio_driver.fetch(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio_driver.fetch(1));
    }
    state.SetBytesProcessed(state.iterations() * DMA_BLOCK_LEN);
}
BENCHMARK(BM_SbCardBlock);

}  // namespace
