// The CD drive's audio path, one second of audio per iteration: FLAC decoding on the disc,
// the drive's play, the road to the card (CD input FIFO, rate conversion to 22,050 Hz,
// the speakers' share at the mixer levels) and the card's mixer, DMA and IRQ handler,
// stepped in 10 ms of machine time.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audiosbp.h"
#include "config/settings.h"
#include "core/state.h"
#include "host/disc/cd_audio_path.h"
#include "host/disc/file_disc.h"
#include "pc/cd/cd_drive.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "pc/cd/mscdex.h"
#include "pc/sound/sound_blaster.h"

namespace {

constexpr int kSeconds = 8;

// A FLAC file of a swelling chord, as a ripped album track would be.
std::string write_flac() {
    char pattern[] = "/tmp/morvane-cd-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        std::abort();
    close(fd);
    const std::string path = std::string(pattern) + ".flac";
    std::remove(pattern);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        std::abort();
    std::vector<float> frames(2 * 44100);
    for (int second = 0; second < kSeconds; ++second) {
        for (int i = 0; i < 44100; ++i) {
            const double t = second + i / 44100.0;
            const double v = 0.3 * std::sin(2 * M_PI * 220 * t) +
                             0.2 * std::sin(2 * M_PI * 277 * t) +
                             0.2 * std::sin(2 * M_PI * 330 * t) * std::fabs(std::sin(M_PI * t));
            frames[2 * i] = static_cast<float>(v);
            frames[2 * i + 1] = static_cast<float>(0.9 * v);
        }
        sf_writef_float(file, frames.data(), 44100);
    }
    sf_close(file);
    return path;
}

class NullSpeakers : public host::SpeakerSink {
  public:
    void play(const float* frames, std::size_t count) override {
        benchmark::DoNotOptimize(frames[count - 1]);
    }
};

void BM_CdAudioPathSecond(benchmark::State& state) {
    const std::string path = write_flac();
    std::string error;
    std::unique_ptr<host::FileDisc> disc = host::FileDisc::open({{path}}, error);
    if (!disc) {
        state.SkipWithError(error.c_str());
        return;
    }
    reset_settings();
    reset_core_state();
    reset_audio();
    reset_audiosbp();
    pc::MachineConfig config;
    config.exit_throws = true;
    pc::Machine machine(config);
    pc::install(&machine);
    NullSpeakers speakers;
    host::CdAudioPath road(machine.analogue_inputs(), &speakers);
    pc::CdDrive& drive = pc::attach_cd_drive(machine);
    drive.set_sink(&road);
    drive.insert(disc.get());
    machine.analogue_inputs().cd = &road;
    pc::attach_sound_blaster(machine, pc::SoundBlasterConfig{});
    sbpro_init();
    settings.source = input_cd;
    settings.sample_rate = 22050;
    settings.stereo = 1;
    audio_driver.start();

    const std::uint32_t first = disc->track_start(1);
    for (auto _ : state) {
        if (drive.audio() != pc::CdDrive::Audio::playing)
            drive.play(first, disc->lead_out() - first);
        for (int step = 0; step < 100; ++step) {
            machine.clock().wait_until(machine.clock().now() + 10 * pc::kMillisecond);
            machine.poll();
            audio_driver.fetch(0);
        }
    }
    state.SetItemsProcessed(state.iterations());
    reset_audiosbp();
    pc::install(nullptr);
    std::remove(path.c_str());
}
BENCHMARK(BM_CdAudioPathSecond)->Unit(benchmark::kMillisecond);

}  // namespace
