// Cost of the flash check and the flash guard for one second of a 30 fps render, to set
// beside BM_RecordOneSecond (the render's own cost for a second of video at that size):
// the moving flame-like pattern (the check finds nothing over the limit, so the guard
// passes every picture on), and the worst case for the guard, the whole screen in new
// random colours every other picture. Both at 320x200 (mode 13h) and at 640x400 (VESA),
// the sizes the stages work at whatever the video's size.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_picture.h"
#include "host/picture/flash_check.h"
#include "host/picture/flash_guard.h"

namespace {

constexpr int kFps = 30;

std::vector<host::Picture> flames(int scale) {
    std::mt19937 random(3);
    std::vector<host::Picture> pictures(kFps);
    for (int i = 0; i < kFps; ++i) {
        host::Picture picture;
        fill_picture(picture, i, random);
        host::stretch_picture(picture, 320 * scale, 200 * scale, pictures[i]);
    }
    return pictures;
}

// Sixteen horizontal bands whose colours change every other picture.
std::vector<host::Picture> random_changes(int scale) {
    std::mt19937 random(7);
    std::vector<host::Picture> pictures(kFps);
    std::uint8_t bands[16][3] = {};
    for (int i = 0; i < kFps; ++i) {
        if (i % 2 == 0) {
            for (auto& band : bands) {
                for (std::uint8_t& c : band) {
                    c = static_cast<std::uint8_t>(random());
                }
            }
        }
        host::Picture& picture = pictures[i];
        picture.width = 320 * scale;
        picture.height = 200 * scale;
        picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
        for (int y = 0; y < picture.height; ++y) {
            const std::uint8_t* band = bands[y * 16 / picture.height];
            for (int x = 0; x < picture.width; ++x) {
                std::uint8_t* p =
                    &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
                p[0] = band[0];
                p[1] = band[1];
                p[2] = band[2];
            }
        }
    }
    return pictures;
}

template <typename Stage>
void run_second(benchmark::State& state, const std::vector<host::Picture>& pictures) {
    Stage stage;
    std::int64_t frame = 0;
    for (auto _ : state) {
        for (const host::Picture& picture : pictures) {
            benchmark::DoNotOptimize(&stage.pass(picture, frame++ * pc::kSecond / kFps));
        }
    }
    state.SetLabel("one second of video at " + std::to_string(pictures.front().width) + "x" +
                   std::to_string(pictures.front().height));
}

void BM_FlashCheckOneSecond(benchmark::State& state) {
    run_second<host::FlashCheck>(state, flames(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FlashCheckOneSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FlashGuardOneSecond(benchmark::State& state) {
    run_second<host::FlashGuard>(state, flames(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FlashGuardOneSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FlashGuardWorstOneSecond(benchmark::State& state) {
    run_second<host::FlashGuard>(state, random_changes(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FlashGuardWorstOneSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
