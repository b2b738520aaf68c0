// Opening a cut-off compressed file, whose container states 2^63 - 1 frames: the true
// length is counted by decoding it once. One hour of Ogg Vorbis and of Opus (set
// MORVANE_BENCH_COUNT_MINUTES for another length); report against BM_Memcpy64K.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/sound/audio_file.h"

namespace {

int bench_minutes() {
    const char* text = std::getenv("MORVANE_BENCH_COUNT_MINUTES");
    const int minutes = text != nullptr ? std::atoi(text) : 60;
    return minutes > 0 ? minutes : 60;
}

// A chord with a little noise (so the encoder has something to spend bits on), cut off
// 1% before its end as an interrupted download is.
std::string write_cut_off(int format, int rate, const char* extension) {
    const std::string path = "/tmp/morvane-length-bench-" + std::to_string(getpid()) + extension;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        std::abort();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> frames(2 * static_cast<std::size_t>(rate));
    for (int second = 0; second < bench_minutes() * 60; ++second) {
        for (int i = 0; i < rate; ++i) {
            const double t = second + static_cast<double>(i) / rate;
            const double v = 0.3 * std::sin(2 * M_PI * 220 * t) +
                             0.2 * std::sin(2 * M_PI * 277 * t) * std::fabs(std::sin(M_PI * t / 4));
            frames[2 * static_cast<std::size_t>(i)] = static_cast<float>(v) + noise(random);
            frames[2 * static_cast<std::size_t>(i) + 1] =
                static_cast<float>(0.9 * v) + noise(random);
        }
        sf_writef_float(file, frames.data(), rate);
    }
    sf_close(file);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 99 / 100);
    return path;
}

void count_length(benchmark::State& state, int format, int rate, const char* extension) {
    const std::string path = write_cut_off(format, rate, extension);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        std::string error;
        host::AudioFile::Failure failure;
        const auto file = host::AudioFile::open(path, {}, error, failure);
        if (file == nullptr)
            std::abort();
        frames = file->frames();
        benchmark::DoNotOptimize(frames);
    }
    state.counters["seconds_of_sound"] = static_cast<double>(frames) / rate;
    std::filesystem::remove(path);
}

void BM_CountCutOffVorbis(benchmark::State& state) {
    count_length(state, SF_FORMAT_VORBIS, 44100, ".ogg");
}
BENCHMARK(BM_CountCutOffVorbis)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CountCutOffOpus(benchmark::State& state) {
    count_length(state, SF_FORMAT_OPUS, 48000, ".opus");
}
BENCHMARK(BM_CountCutOffOpus)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
