// Sample-rate conversion: the host's resampler as the card reads it (one frame and whole
// blocks at a time), and the two candidate libraries side by side at their quality
// settings. Each library benchmark also reports, as counters, the quality of its output:
// signal to noise and distortion of a 1 kHz tone (44.1 -> 45.454 kHz), what is left of a
// 9 kHz tone brought down to 11,025 Hz (aliasing), the level of a 5 kHz tone at 11,025 Hz
// (pass band edge) and the longest the output lags its input while streaming.
#include <benchmark/benchmark.h>
#include <soxr.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "host/sound/resampler.h"

namespace {

constexpr unsigned kInputRate = 44100, kOutputRate = 45454;

std::vector<float> tone(double hertz, unsigned rate, std::size_t frames) {
    std::vector<float> out(frames * 2);
    for (std::size_t n = 0; n < frames; ++n) {
        out[2 * n] = out[2 * n + 1] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hertz * n / rate));
    }
    return out;
}

// Streams `in` through a converter in pieces of `piece` input frames; returns the output
// and the longest lag of the output behind the input, in output frames.
using Step = std::function<void(const float* in, std::size_t in_frames, std::size_t& used,
                                float* out, std::size_t out_frames, std::size_t& made)>;
std::vector<float> stream(const Step& step, const std::vector<float>& in, unsigned from,
                          unsigned to, std::size_t piece, double* lag = nullptr) {
    std::vector<float> out((in.size() / 2 * to / from + 4096) * 2);
    std::size_t read = 0, written = 0;
    while (read < in.size() / 2) {
        std::size_t used = 0, made = 0;
        const std::size_t n = std::min(piece, in.size() / 2 - read);
        step(in.data() + read * 2, n, used, out.data() + written * 2, out.size() / 2 - written,
             made);
        read += used;
        written += made;
        if (lag != nullptr && read > in.size() / 8) {
            *lag = std::max(*lag, static_cast<double>(read) * to / from - written);
        }
    }
    out.resize(written * 2);
    return out;
}

// Level in dB of the left channel past its first quarter, against the test tone's own
// (a sine of amplitude 0.5).
double level_db(const std::vector<float>& out) {
    const std::size_t n = out.size() / 2, start = n / 4;
    double energy = 0;
    for (std::size_t i = start; i < n; ++i) {
        energy += out[2 * i] * out[2 * i];
    }
    return 10 * std::log10(energy / static_cast<double>(n - start) / 0.125);
}

// Signal to noise and distortion (dB) of a tone of `hertz`: a least-squares fit of the
// tone against what is left.
double snr_db(const std::vector<float>& out, double hertz, unsigned rate) {
    const std::size_t n = out.size() / 2, start = n / 4;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t i = start; i < n; ++i) {
        const double a = 2 * std::numbers::pi * hertz * i / rate;
        const double s = std::sin(a), c = std::cos(a);
        ss += s * s, cc += c * c, sc += s * c, ys += out[2 * i] * s, yc += out[2 * i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double signal = 0, noise = 0;
    for (std::size_t i = start; i < n; ++i) {
        const double x = 2 * std::numbers::pi * hertz * i / rate;
        const double fit = a * std::sin(x) + b * std::cos(x);
        signal += fit * fit;
        noise += (out[2 * i] - fit) * (out[2 * i] - fit);
    }
    return 10 * std::log10(signal / noise);
}

using MakeStep = std::function<Step(unsigned from, unsigned to)>;

void run(benchmark::State& state, const MakeStep& make) {
    const auto piece = static_cast<std::size_t>(state.range(1));
    const std::vector<float> input = tone(1000, kInputRate, 1 << 16);
    std::size_t frames = 0;
    {
        const Step step = make(kInputRate, kOutputRate);
        for (auto _ : state) {
            const std::vector<float> out = stream(step, input, kInputRate, kOutputRate, piece);
            frames += out.size() / 2;
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    double lag = 0;
    state.counters["snr_db"] =
        snr_db(stream(make(kInputRate, kOutputRate), tone(1000, kInputRate, kInputRate), kInputRate,
                      kOutputRate, piece, &lag),
               1000, kOutputRate);
    state.counters["lag_ms"] = lag * 1000 / kOutputRate;
    state.counters["alias_db"] =
        level_db(stream(make(48000, 11025), tone(9000, 48000, 48000), 48000, 11025, piece));
    state.counters["edge_db"] =
        level_db(stream(make(48000, 11025), tone(5000, 48000, 48000), 48000, 11025, piece));
}

void BM_Speex(benchmark::State& state) {
    const auto quality = static_cast<int>(state.range(0));
    run(state, [&](unsigned from, unsigned to) {
        int error = 0;
        std::shared_ptr<SpeexResamplerState> resampler(
            speex_resampler_init(2, from, to, quality, &error), speex_resampler_destroy);
        speex_resampler_skip_zeros(resampler.get());
        return [resampler](const float* in, std::size_t in_frames, std::size_t& used, float* out,
                           std::size_t out_frames, std::size_t& made) {
            auto taken = static_cast<spx_uint32_t>(in_frames);
            auto given = static_cast<spx_uint32_t>(out_frames);
            speex_resampler_process_interleaved_float(resampler.get(), in, &taken, out, &given);
            used = taken;
            made = given;
        };
    });
}
BENCHMARK(BM_Speex)->ArgsProduct({{2, 3, 4, 5, 6}, {64, 1024}});

void BM_Soxr(benchmark::State& state) {
    const auto recipe = static_cast<unsigned long>(state.range(0));
    run(state, [&](unsigned from, unsigned to) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
        soxr_error_t error = nullptr;
        std::shared_ptr<struct soxr> resampler(
            soxr_create(from, to, 2, &error, &io, &quality, nullptr), soxr_delete);
        return [resampler](const float* in, std::size_t in_frames, std::size_t& used, float* out,
                           std::size_t out_frames, std::size_t& made) {
            soxr_process(resampler.get(), in, in_frames, &used, out, out_frames, &made);
        };
    });
}
// SOXR_LQ, SOXR_MQ, SOXR_HQ, SOXR_VHQ
BENCHMARK(BM_Soxr)->ArgsProduct({{1, 2, 4, 6}, {64, 1024}});

// The host's resampler pulling from memory, read `range(0)` output frames at a time.
void BM_HostResampler(benchmark::State& state) {
    const auto piece = static_cast<std::size_t>(state.range(0));
    const std::vector<float> input = tone(1000, kInputRate, 1 << 16);
    std::size_t at = 0;
    host::Resampler resampler([&](float* out, std::size_t frames) {
        for (std::size_t n = 0; n < frames; ++n, at = (at + 1) % (input.size() / 2)) {
            out[2 * n] = input[2 * at];
            out[2 * n + 1] = input[2 * at + 1];
        }
    });
    std::vector<float> out(4096 * 2);
    for (auto _ : state) {
        for (std::size_t done = 0; done < 4096; done += piece) {
            resampler.read(out.data() + done * 2, piece, kInputRate, kOutputRate);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_HostResampler)->Arg(1)->Arg(1024);

}  // namespace
