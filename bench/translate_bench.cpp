// One translation step per frame, against the 64 KB memcpy yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "config/settings.h"
#include "effects/pictures.h"
#include "effects/translate.h"

namespace {

// Entries scattered over the whole picture: the cache's worst case.
void fill_scattered() {
    std::uint32_t seed = 12345;
    for (auto& half : resident_tab) {
        for (std::uint16_t& entry : half) {
            seed = seed * 1103515245u + 12345u;
            entry = static_cast<std::uint16_t>((seed >> 8) % kPictureSize);
        }
    }
}

// Every row taken from the row below: the kind of table that bends or scrolls.
void fill_row_shift() {
    for (int i = 0; i < kPictureSize; ++i) {
        const int source = i + kPictureWidth < kPictureSize ? i + kPictureWidth : i;
        resident_tab[i / kTableHalfEntries][i % kTableHalfEntries] =
            static_cast<std::uint16_t>(source);
    }
}

void run_apply_table(benchmark::State& state) {
    table_choices = 2;
    resident_table = 1;
    settings.translate = 1;
    for (auto _ : state) {
        apply_table();
        benchmark::DoNotOptimize(work_picture[100]);
    }
    settings.translate = 0;
    state.SetBytesProcessed(state.iterations() * kPictureSize);
}

void BM_ApplyTableScattered(benchmark::State& state) {
    reset_translation();
    fill_scattered();
    run_apply_table(state);
}
BENCHMARK(BM_ApplyTableScattered);

void BM_ApplyTableRowShift(benchmark::State& state) {
    reset_translation();
    fill_row_shift();
    run_apply_table(state);
}
BENCHMARK(BM_ApplyTableRowShift);

}  // namespace
