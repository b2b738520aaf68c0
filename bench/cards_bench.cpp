// One block end to end per driver: the kit, the card sampling a line tone over machine time,
// and the driver's fetch into the sample block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "audio/audio.h"
#include "audio/audiogus.h"
#include "audio/audiooldsb.h"
#include "audio/audiopas.h"
#include "bench_tone.h"
#include "config/settings.h"
#include "core/state.h"
#include "pc/machine/machine.h"
#include "pc/sound/sound_cards.h"

namespace {

// A machine with one card of `family` whose line input plays a tone, the driver bound and
// started at 44100 Hz stereo (mono where the driver records mono).
struct CardBench {
    std::unique_ptr<pc::Machine> machine;
    BenchTone tone;

    CardBench(pc::CardFamily family, int (*init)()) {
        reset_settings();
        reset_core_state();
        reset_audio();
        pc::MachineConfig config;
        config.exit_throws = true;
        machine = std::make_unique<pc::Machine>(config);
        pc::install(machine.get());
        machine->analogue_inputs().line = &tone;
        pc::attach_sound_card(*machine, family, pc::SoundBlasterConfig{});
        settings.source = input_line;
        settings.sample_rate = 44100;
        settings.stereo = 1;
        if (init() != 0)
            std::abort();
        audio_driver.start();
        audio_driver.fetch(1);
    }
    ~CardBench() {
        audio_driver.stop();
        pc::install(nullptr);
    }
};

void BM_GusBlock(benchmark::State& state) {
    reset_audiogus();
    CardBench bench(pc::CardFamily::ultrasound, gus_init);
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio_driver.fetch(1));
        benchmark::DoNotOptimize(sample_block[0]);
    }
    state.SetBytesProcessed(state.iterations() * kGusBlockLength);
}
BENCHMARK(BM_GusBlock);

void BM_PasBlock(benchmark::State& state) {
    reset_audiopas();
    CardBench bench(pc::CardFamily::pro_audio_spectrum, pas_init);
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio_driver.fetch(1));
        benchmark::DoNotOptimize(sample_block[0]);
    }
    state.SetBytesProcessed(state.iterations() * kPasBlockLength);
}
BENCHMARK(BM_PasBlock);

void BM_OldSbBlock(benchmark::State& state) {
    reset_audiooldsb();
    CardBench bench(pc::CardFamily::sound_blaster, oldsb_init);
    for (auto _ : state) {
        benchmark::DoNotOptimize(audio_driver.fetch(1));
        benchmark::DoNotOptimize(sample_block[0]);
    }
    state.SetBytesProcessed(state.iterations() * kOldSbBlockLength);
}
BENCHMARK(BM_OldSbBlock);

}  // namespace
