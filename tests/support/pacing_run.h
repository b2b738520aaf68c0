// Morvane's frame runs on a machine at its default settings for a stretch of machine time,
// fed by a music-like signal on the line input (or by the synthetic source), counting the
// frames drawn and the sound blocks the driver had to drop. Shared by the pacing tests and
// the overrun table of the benchmarks.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/audio.h"
#include "audio/audiosbp.h"
#include "config/settings.h"
#include "core/frame_run.h"
#include "core/idle.h"
#include "core/random.h"
#include "core/state.h"
#include "core/tables.h"
#include "effects/effect_table.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "host/program/host_options.h"
#include "palette/colour_tables.h"
#include "pc/sound/analogue.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "pc/sound/sound_blaster.h"
#include "platform/video_modes.h"

// Something like a song: a bass line and a chord changing every two beats, a kick drum on
// every beat at 120 per minute and a noisy hi-hat between, on both channels.
class MusicSource : public pc::AnalogueSource {
  public:
    void read(float* out, std::size_t frames, std::uint32_t rate) override {
        static constexpr double kRoots[4] = {55.0, 73.4, 61.7, 49.0};
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = time_;
            const double beat = t * 2.0;  // 120 beats per minute
            const double in_beat = beat - std::floor(beat);
            const double root = kRoots[static_cast<int>(beat / 2) % 4];
            const double bass = 0.30 * std::sin(2 * M_PI * root * t);
            const double chord =
                0.10 * (std::sin(2 * M_PI * root * 4 * t) + std::sin(2 * M_PI * root * 5 * t) +
                        std::sin(2 * M_PI * root * 6 * t));
            const double kick = 0.45 * std::exp(-in_beat * 25) *
                                std::sin(2 * M_PI * (60 + 90 * std::exp(-in_beat * 30)) * t);
            noise_ = noise_ * 1664525u + 1013904223u;
            const double hat_phase = std::fabs(in_beat - 0.5);
            const double hat = 0.12 * std::exp(-hat_phase * 60) *
                               (static_cast<double>(noise_ >> 8) / (1u << 24) - 0.5);
            const double left = bass + chord + kick + hat;
            const double right = bass + 0.8 * chord + kick - hat;
            out[2 * i] = static_cast<float>(left);
            out[2 * i + 1] = static_cast<float>(right);
            time_ += 1.0 / rate;
        }
    }

  private:
    double time_ = 0.0;
    std::uint32_t noise_ = 1;
};

struct PacingResult {
    double frames_per_second = 0;
    double lost_blocks_per_minute = 0;
    double blocks_per_second = 0;  // what the card delivers (0 for the synthetic source)
};

// Counts the frames shown inside the measured stretch, and the blocks lost in it.
struct PacingCount {
    EffectFunction display = nullptr;
    pc::Nanoseconds from = 0, to = 0;
    long frames = 0;
    bool started = false;
    std::uint32_t lost_at_start = 0;
    std::uint32_t lost_at_end = 0;
};
inline PacingCount pacing_count;

inline void counting_display() {
    PacingCount& count = pacing_count;
    const pc::Nanoseconds now = pc::machine().clock().now();
    if (now >= count.from && !count.started) {
        count.started = true;
        count.lost_at_start = sbp.lost_blocks;
    }
    if (now >= count.from && now < count.to) {
        ++count.frames;
        count.lost_at_end = sbp.lost_blocks;
    }
    count.display();
}

// Runs frame runs for `warm_up` and then `measured` seconds of machine time on a machine
// as the program builds it by default (but `vesa`) with the card `model` (none: debug
// mode).
inline PacingResult run_paced_frames(pc::SoundBlasterConfig::Model model, bool vesa, double warm_up,
                                     double measured) {
    reset_settings();
    reset_core_state();
    reset_pictures();
    reset_effect_tables();
    reset_audio();
    reset_audiosbp();
    reset_translation();
    reset_idle_messages();
    morvane_srand(1);
    pc::MachineConfig config;
    config.vesa = vesa;
    config.vga_bytes_per_second = host::HostOptions{}.vga_speed;  // the program's default
    config.exit_throws = true;
    auto machine = std::make_unique<pc::Machine>(config);
    pc::install(machine.get());
    MusicSource music;
    machine->analogue_inputs().line = &music;
    pc::SoundBlasterConfig card;
    card.model = model;
    const pc::SoundBlasterParts parts = pc::attach_sound_blaster_parts(*machine, card);

    build_decay_table();
    build_sine_table();
    build_colour_tables();
    settings.vesa = vesa ? 1 : 0;
    settings.source = input_line;
    settings.fft_active = 1;  // the spectrum colouring loads the palette every frame
    const bool debug = model == pc::SoundBlasterConfig::Model::none;
    if (debug)
        settings.debug = 1;
    else
        sbpro_init();
    set_graphics_mode(settings.vesa);

    const auto to_time = [](double s) {
        return static_cast<pc::Nanoseconds>(s * static_cast<double>(pc::kSecond));
    };
    const pc::Nanoseconds start = machine->clock().now();
    pacing_count = PacingCount{};
    pacing_count.from = start + to_time(warm_up);
    pacing_count.to = pacing_count.from + to_time(measured);
    for (int run = 0; machine->clock().now() < pacing_count.to; ++run) {
        // Short runs through every effect, as the random changes would walk them.
        select_wave(run % wave_count());
        select_flame(run % flame_count());
        select_display(run % display_count());
        pacing_count.display = display_fn;
        display_fn = counting_display;
        settings.mintime = 20;
        settings.randtime = 40;
        run_frames();
    }
    PacingResult result;
    result.frames_per_second = static_cast<double>(pacing_count.frames) / measured;
    result.lost_blocks_per_minute =
        (pacing_count.lost_at_end - pacing_count.lost_at_start) * 60.0 / measured;
    if (parts.card != nullptr && sbp.block_length != 0)
        result.blocks_per_second = parts.card->unit_rate() / sbp.block_length;
    if (!debug)
        audio_driver.stop();
    reset_audiosbp();
    pc::install(nullptr);
    return result;
}
