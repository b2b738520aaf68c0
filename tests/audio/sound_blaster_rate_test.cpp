// The card takes frames from its inputs at the rate it was programmed to, on a live clock
// that moves in uneven steps (a browser tab's timers, a busy host), not only on virtual time:
// a song read at its own rate stays with the speakers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "audio/audio.h"
#include "audio/audiosbp.h"
#include "config/settings.h"
#include "pc/machine/clock.h"
#include "support/sound_blaster_fixture.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;

// A live clock whose time the test moves: every wait oversleeps by a few milliseconds.
class SteppedClock : public pc::Clock {
  public:
    pc::Nanoseconds now() const override { return now_; }
    bool is_virtual() const override { return false; }
    void tick() override {}
    pc::Nanoseconds quantum() const override { return 0; }
    void wait_until(pc::Nanoseconds when) override {
        if (when > now_)
            now_ = when;
        step(0);
    }
    // Moves on by `ns` plus an uneven 0-4 ms.
    void step(pc::Nanoseconds ns) {
        seed_ = seed_ * 1664525u + 1013904223u;
        now_ += ns + static_cast<pc::Nanoseconds>(seed_ >> 8) % (4 * pc::kMillisecond);
    }

  private:
    pc::Nanoseconds now_ = 0;
    std::uint32_t seed_ = 1;
};

class SoundBlasterRateTest : public SoundBlasterTest {};

TEST_F(SoundBlasterRateTest, InputIsTakenAtTheProgrammedRateOnAnUnevenLiveClock) {
    const struct {
        Model model;
        std::uint32_t frames_per_second;
    } kCases[] = {{Model::sb16, 45454}, {Model::sbpro, 22727}, {Model::sb2, 15151}};
    for (const auto& c : kCases) {
        // Steps a tab's timers and paints give the program (a step far longer than the ring
        // holds loses blocks in the driver, as on a real card).
        for (const int step_ms : {1, 6, 17, 45}) {
            SCOPED_TRACE(c.frames_per_second);
            SCOPED_TRACE(step_ms);
            auto clock = std::make_shared<SteppedClock>();
            pc::MachineConfig config;
            config.virtual_time = false;
            config.live_clock = clock;
            rebuild(config);
            reset_audiosbp();
            attach(c.model);
            ToneSource line;
            machine().analogue_inputs().line = &line;
            ASSERT_EQ(sbpro_init(), 0);
            audio_driver.start();
            audio_driver.fetch(0);
            const std::uint64_t read_at_start = line.frames_read;
            const pc::Nanoseconds start = clock->now();
            // The program's loop: it computes for a while, then takes the blocks that came.
            while (clock->now() - start < 10 * pc::kSecond) {
                clock->step(step_ms * pc::kMillisecond);
                machine().poll();
                while (audio_driver.fetch(0) == 1) {
                }
            }
            const double seconds = static_cast<double>(clock->now() - start) / pc::kSecond;
            const double taken = static_cast<double>(line.frames_read - read_at_start) / seconds;
            EXPECT_NEAR(taken, c.frames_per_second, c.frames_per_second * 0.002);
        }
    }
}

}  // namespace
