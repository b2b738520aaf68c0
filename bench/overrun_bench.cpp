// Sound blocks lost per minute of steady frame runs at the default settings, for every card
// model in both display modes, fed by a music-like signal (60 s of machine time each after
// 2 s of warm-up). The goal is 0 everywhere. Run with --benchmark_filter=Overruns; the
// counters are the table.
#include <benchmark/benchmark.h>

#include "support/pacing_run.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;

void BM_Overruns(benchmark::State& state) {
    static constexpr Model kModels[] = {Model::sb16, Model::sbpro, Model::sb2, Model::sb1};
    static constexpr const char* kNames[] = {"sb16", "sbpro", "sb2", "sb1"};
    const int model = static_cast<int>(state.range(0));
    const bool vesa = state.range(1) != 0;
    PacingResult result;
    for (auto _ : state)
        result = run_paced_frames(kModels[model], vesa, 2.0, 60.0);
    state.counters["lost_per_min"] = result.lost_blocks_per_minute;
    state.counters["frames_per_s"] = result.frames_per_second;
    state.counters["blocks_per_s"] = result.blocks_per_second;
    state.SetLabel(std::string(kNames[model]) + (vesa ? " VESA" : " 13h"));
}
BENCHMARK(BM_Overruns)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_DebugSourcePace(benchmark::State& state) {
    const bool vesa = state.range(0) != 0;
    PacingResult result;
    for (auto _ : state)
        result = run_paced_frames(Model::none, vesa, 2.0, 60.0);
    state.counters["frames_per_s"] = result.frames_per_second;
    state.SetLabel(vesa ? "-D VESA" : "-D 13h");
}
BENCHMARK(BM_DebugSourcePace)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
