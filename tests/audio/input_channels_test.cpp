// Which side of the input lands in which channel of the sample block, for every card family:
// in stereo the left input is channel 0 and the right channel 1; in mono both channels carry
// the two sides mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio/audio.h"
#include "audio/audiogus.h"
#include "audio/audiooldsb.h"
#include "audio/audiopas.h"
#include "audio/audiosbp.h"
#include "config/settings.h"
#include "pc/sound/pro_audio_spectrum.h"
#include "pc/sound/sound_blaster.h"
#include "pc/sound/ultrasound.h"
#include "support/cards_fixture.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;

// voice is SB Pro hardware run through oldsb_init rather than sbpro_init.
enum class Family {
    sound_blaster_2,
    sound_blaster_pro,
    sound_blaster_16,
    ultrasound,
    pro_audio_spectrum,
    voice
};

// stereo is copied to settings.stereo once the driver is up; sides_apart says what the silent
// channel must show; source picks the line or the microphone input.
struct CardCase {
    const char* name;
    Family family;
    int stereo;
    bool sides_apart;  // each side in its own channel
    int source = input_line;
};

class InputChannelsTest : public CardsTest {
  protected:
    // Puts the card on the machine and binds its driver; false when it will not start.
    bool bring_up(Family family) {
        // SB 2, SB Pro, SB16 and voice share one attach path: the model is sb16 or sb2 where named
        // and sbpro otherwise, so voice runs on an SB Pro. Any nonzero init result reports
        // failure.
        switch (family) {
            case Family::sound_blaster_2:
            case Family::sound_blaster_pro:
            case Family::sound_blaster_16:
            case Family::voice: {
                pc::SoundBlasterConfig config;
                config.model = family == Family::sound_blaster_16  ? Model::sb16
                               : family == Family::sound_blaster_2 ? Model::sb2
                                                                   : Model::sbpro;
                pc::attach_sound_blaster_parts(machine(), config);
                return (family == Family::voice ? oldsb_init() : sbpro_init()) == 0;
            }
            case Family::ultrasound:
                pc::attach_ultrasound(machine(), pc::UltraSoundConfig{});
                return gus_init() == 0;
            case Family::pro_audio_spectrum:
                pc::attach_pro_audio_spectrum(machine());
                return pas_init() == 0;
        }
        // Reached only by a value outside the listed enumerators.
        return false;
    }
    // The peak-to-peak swing of one channel of the sample block.
    static int swing(int channel) {
        int low = 255, high = 0;
        for (int k = 0; k < kBlockFrames; ++k) {
            low = std::min<int>(low, sample_block[2 * k + channel]);
            high = std::max<int>(high, sample_block[2 * k + channel]);
        }
        return high - low;
    }
};

TEST_F(InputChannelsTest, TheLeftInputIsChannelZeroOnEveryCard) {
    const CardCase kCases[] = {
        {"SB Pro stereo", Family::sound_blaster_pro, 1, true},
        {"SB16 stereo", Family::sound_blaster_16, 1, true},
        {"UltraSound stereo", Family::ultrasound, 1, true},
        {"SB Pro mono", Family::sound_blaster_pro, 0, false},
        {"UltraSound mono", Family::ultrasound, 0, false},
        {"Pro AudioSpectrum", Family::pro_audio_spectrum, 1, false},
        {"voice driver", Family::voice, 1, false},
        {"SB 2.0 (its microphone only)", Family::sound_blaster_2, 1, false, input_mic},
    };
    for (const CardCase& c : kCases) {
        // One side is driven at a time: side 0 puts 0.8 on the left only, side 1 on the right
        // only, so the loud channel must match the side.
        for (const int side : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (side == 0 ? ", left input" : ", right input"));
            // The machine and every driver's state are reset each run, so nothing from the
            // previous card or side carries over.
            rebuild(pc::MachineConfig{});
            reset_audio();
            reset_audiosbp();
            reset_audiogus();
            reset_audiopas();
            reset_audiooldsb();
            // SB 2 hears only its microphone, so for that case the tone is hooked to mic instead
            // of line.
            ToneSource tone(1000.0, side == 0 ? 0.8f : 0.0f, side == 1 ? 0.8f : 0.0f);
            (c.source == input_mic ? machine().analogue_inputs().mic
                                   : machine().analogue_inputs().line) = &tone;
            settings.source = c.source;
            settings.sample_rate = 22050;
            ASSERT_TRUE(bring_up(c.family));
            settings.stereo = static_cast<std::int16_t>(c.stereo);
            audio_driver.start();
            // Three blocks are fetched; swing reads whatever sample_block holds after the last
            // one.
            for (int block = 0; block < 3; ++block)
                ASSERT_EQ(audio_driver.fetch(1), 1);
            const int heard = swing(side), other = swing(1 - side);
            // A swing above 40 of 255 counts as the tone. In stereo the other channel may move by
            // less than 4, while a mono block must show the tone in both.
            EXPECT_GT(heard, 40);
            if (c.sides_apart)
                EXPECT_LT(other, 4) << "the other side leaks into its channel";
            else
                EXPECT_GT(other, 40) << "a mono block holds both sides in both channels";
            audio_driver.stop();
            // The tone is a local of this iteration, so both input pointers are cleared before it
            // is destroyed.
            machine().analogue_inputs().line = nullptr;
            machine().analogue_inputs().mic = nullptr;
        }
    }
}

}  // namespace
