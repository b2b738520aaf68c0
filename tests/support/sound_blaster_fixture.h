// A machine with a Sound Blaster model and its DMA controller attached, a tone source to
// feed its inputs, and the driver's state back at its start-up values.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "audio/audiosbp.h"
#include "pc/machine/dma.h"
#include "pc/sound/sound_blaster.h"
#include "support/machine_fixture.h"

// A sine of `frequency` Hz at `amplitude` on the left channel and `right_amplitude` on the
// right, at whatever rate it is read; counts the frames it handed out.
class ToneSource : public pc::AnalogueSource {
  public:
    explicit ToneSource(double frequency = 1000.0, float amplitude = 0.8f,
                        float right_amplitude = 0.8f)
        : frequency_(frequency), amplitude_(amplitude), right_amplitude_(right_amplitude) {}
    void read(float* out, std::size_t frames, std::uint32_t rate) override {
        for (std::size_t i = 0; i < frames; ++i) {
            const double s = std::sin(phase_);
            out[2 * i] = static_cast<float>(amplitude_ * s);
            out[2 * i + 1] = static_cast<float>(right_amplitude_ * s);
            phase_ += 2.0 * M_PI * frequency_ / rate;
        }
        frames_read += frames;
    }
    std::uint64_t frames_read = 0;

  private:
    double frequency_;
    float amplitude_, right_amplitude_;
    double phase_ = 0.0;
};

class SoundBlasterTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        reset_audiosbp();
    }
    void TearDown() override {
        reset_audiosbp();
        MachineTest::TearDown();
    }
    void attach(pc::SoundBlasterConfig::Model model, pc::SoundBlasterConfig config = {}) {
        config.model = model;
        parts_ = pc::attach_sound_blaster_parts(machine(), config);
    }
    pc::SoundBlaster& card() { return *parts_.card; }
    pc::Dma8237& dma() { return *parts_.dma; }
    // Lets `ns` of machine time pass, delivering interrupts on the way.
    void run_for(pc::Nanoseconds ns);

    pc::SoundBlasterParts parts_;
};
