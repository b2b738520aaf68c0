// Encoding cost of the --record video: one second of video (the frames, scaling and the
// sound) at each output size, for H.264 with AAC (.mp4) and VP9 with Opus (.webm), and one
// frame of the uncompressed .y4m video. The picture is a moving 320x200 pattern with
// flame-like noise, the sound a tone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_picture.h"
#include "host/display/scanout.h"
#include "host/recording/sound_track.h"
#include "host/recording/video_encoder.h"
#include "host/recording/y4m_writer.h"

namespace {

constexpr int kFps = 30;

void BM_RecordOneSecond(benchmark::State& state, const char* extension) {
    const int width = static_cast<int>(state.range(0));
    const int height = width * 3 / 4;
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string("morvane_bench") + extension))
            .string();
    std::mt19937 random(3);
    std::vector<host::Picture> pictures(kFps);
    for (int i = 0; i < kFps; ++i) {
        fill_picture(pictures[i], i, random);
    }
    std::vector<float> tone(22050 / kFps * 2);
    for (auto _ : state) {
        state.PauseTiming();
        host::SoundTrack track(48000);
        host::VideoEncoder encoder;
        std::string error;
        if (!encoder.open(path, width, height, kFps, host::VideoQuality::good, &track,
                          host::VideoExtras{}, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.ResumeTiming();
        std::uint64_t sample = 0;
        for (int i = 0; i < kFps; ++i) {
            for (std::size_t n = 0; n < tone.size() / 2; ++n, ++sample) {
                tone[2 * n] = tone[2 * n + 1] =
                    static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * sample / 22050));
            }
            track.sampled(static_cast<pc::Nanoseconds>(i) * pc::kSecond / kFps, tone.data(),
                          tone.size() / 2, 22050);
            encoder.write_frame(pictures[i]);
        }
        encoder.close();
    }
    std::filesystem::remove(path);
    state.SetLabel("one second of video");
}
BENCHMARK_CAPTURE(BM_RecordOneSecond, mp4, ".mp4")
    ->Arg(640)
    ->Arg(1280)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordOneSecond, webm, ".webm")
    ->Arg(640)
    ->Arg(1280)
    ->Unit(benchmark::kMillisecond);

// One frame of a .y4m video: the 320x200 picture stretched and converted to 4:2:0, then
// written (to /dev/null, so the disk does not count).
void BM_Y4mFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    std::mt19937 random(3);
    host::Picture picture;
    fill_picture(picture, 0, random);
    host::Y4mWriter writer;
    std::string error;
    if (!writer.open("/dev/null", width, width * 3 / 4, kFps, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        writer.write_frame(picture);
    }
    state.SetBytesProcessed(state.iterations() * width * (width * 3 / 4) * 3 / 2);
}
BENCHMARK(BM_Y4mFrame)->Arg(640)->Arg(1280);

}  // namespace
