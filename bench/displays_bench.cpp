// Every display mode in mode 13h and through the VBE windows, on a machine whose bus time
// is free, so only Morvane's own work is measured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "config/settings.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "pc/machine/machine.h"
#include "platform/video_modes.h"

namespace {

void BM_Display(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const bool vesa = state.range(1) != 0;
    pc::MachineConfig config;
    config.vga_bytes_per_second = 0;
    pc::Machine machine(config);
    pc::install(&machine);
    reset_settings();
    settings.vesa = vesa ? 1 : 0;
    set_graphics_mode(settings.vesa);
    std::mt19937 random(11);
    for (int i = 0; i < kPictureSize; ++i) {
        work_picture[i] = static_cast<std::uint8_t>(random());
    }
    for (auto _ : state) {
        display_table[index].run();
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(display_table[index].name) + (vesa ? " (VBE)" : " (13h)"));
    pc::install(nullptr);
}
BENCHMARK(BM_Display)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1}});

}  // namespace
