// The Pro AudioSpectrum driver on the virtual card: init results, blocks in the split mono
// layout whatever the rate and stereo keys do, the wait and the key, and the mixer places.
#include "audio/audiopas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/audio.h"
#include "config/settings.h"
#include "pc/dos/dos.h"
#include "pc/input/keyboard.h"
#include "pc/machine/clock.h"
#include "pc/machine/services.h"
#include "pc/sound/pas_kit.h"
#include "pc/sound/pro_audio_spectrum.h"
#include "support/cards_fixture.h"

namespace {

class AudioPasTest : public CardsTest {
  protected:
    void init() {
        card_ = &pc::attach_pro_audio_spectrum(machine());
        ASSERT_EQ(pas_init(), 0);
    }
    pc::Nanoseconds now() { return machine().clock().now(); }

    pc::ProAudioSpectrum* card_ = nullptr;
};

TEST_F(AudioPasTest, InitResults) {
    const struct {
        bool card;
        std::uint16_t free_paragraphs;  // 0xFFFF: all there is
        int result;
    } kCases[] = {
        {true, 0xFFFF, 0},
        {false, 0xFFFF, -1},
        {true, 44, -2},  // no room for the 720-byte record buffer
        {true, 90, -3},  // room for it, none left for the kit's DMA buffer
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        rebuild(pc::MachineConfig{});
        reset_audio();
        reset_audiopas();
        if (c.card)
            pc::attach_pro_audio_spectrum(machine());
        if (c.free_paragraphs != 0xFFFF)
            leave_dos_memory(c.free_paragraphs);
        const std::uint16_t free_before = machine().dos().largest_free();
        EXPECT_EQ(pas_init(), c.result);
        EXPECT_EQ(audio_driver.fetch != nullptr, c.result == 0) << "bound only on success";
        if (c.result != 0) {
            EXPECT_EQ(machine().dos().largest_free(), free_before) << "nothing kept";
        }
    }
}

TEST_F(AudioPasTest, DetectionTriesItSecond) {
    // Alone in the machine, it is found after the UltraSound probe fails.
    init();
    reset_audio();
    reset_audiopas();
    rebuild(pc::MachineConfig{});
    pc::attach_pro_audio_spectrum(machine());
    EXPECT_EQ(exit_code_of(choose_source), -1);
    EXPECT_EQ(text_row(17).substr(11, 6), std::string("PAS  ") + static_cast<char>(0xFB));
    EXPECT_EQ(audio_driver.fetch, pas_fetch);
    audio_driver.stop();
    // Without it, detection goes on to the Sound Blaster.
    rebuild(pc::MachineConfig{});
    reset_audio();
    reset_audiopas();
    pc::attach_sound_blaster(machine(), pc::SoundBlasterConfig{});
    EXPECT_EQ(exit_code_of(choose_source), -1);
    EXPECT_EQ(text_row(17).substr(11, 6), std::string("SBpro") + static_cast<char>(0xFB));
}

TEST_F(AudioPasTest, RateAndStereoKeysChangeNothingAudible) {
    ToneSource tone(441.0, 0.9f, 0.9f);
    machine().analogue_inputs().line = &tone;
    settings.sample_rate = 11025;
    settings.stereo = 0;
    init();
    audio_driver.start();
    EXPECT_EQ(last_rate, 11025);
    ASSERT_EQ(audio_driver.fetch(1), 1);
    settings.sample_rate = 22050;
    settings.stereo = 1;
    for (int block = 0; block < 2; ++block) {
        const pc::Nanoseconds before = now();
        ASSERT_EQ(audio_driver.fetch(1), 1);
        EXPECT_GE(now() - before, 60 * pc::kMillisecond) << "still 720 bytes at 11025 Hz";
        EXPECT_EQ(card_->block_rate(), 11025u);
        EXPECT_FALSE(card_->block_stereo());
    }
    // The split layout of the 720 mono bytes from byte 7.
    const std::uint8_t* raw = pas.record_buffer;
    for (int k = 0; k < kBlockFrames; ++k) {
        ASSERT_EQ(sample_block[2 * k], raw[7 + k]);
        ASSERT_EQ(sample_block[2 * k + 1], raw[7 + 320 + k]);
    }
    EXPECT_EQ(pas.trigger_level, raw[7]);
    const auto [lo, hi] = std::minmax_element(sample_block, sample_block + 2 * kBlockFrames);
    EXPECT_GT(*hi - *lo, 150);
}

TEST_F(AudioPasTest, RatesAreClampedToWhatTheCardTakes) {
    // At start the clamped rate is the card's; later requests are clamped and written back
    // without reaching the card.
    const struct {
        std::uint16_t at_start, started, later, kept;
    } kCases[] = {{1000, 4000, 62636, 44100}, {65000, 44100, 3000, 4000}, {8000, 8000, 9000, 9000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.at_start);
        rebuild(pc::MachineConfig{});
        reset_audiopas();
        settings.sample_rate = c.at_start;
        settings.stereo = 0;
        init();
        audio_driver.start();
        EXPECT_EQ(settings.sample_rate, c.started);
        EXPECT_EQ(card_->block_rate(), c.started);
        ASSERT_EQ(audio_driver.fetch(1), 1);
        settings.sample_rate = c.later;
        ASSERT_EQ(audio_driver.fetch(1), 1);
        EXPECT_EQ(settings.sample_rate, c.kept);
        EXPECT_EQ(card_->block_rate(), c.started);
    }
}

TEST_F(AudioPasTest, FetchWaitsWhateverTheFlagAndAKeyEndsTheWait) {
    settings.sample_rate = 11025;
    settings.stereo = 0;
    init();
    audio_driver.start();
    pc::Nanoseconds before = now();
    ASSERT_EQ(audio_driver.fetch(0), 1);
    EXPECT_GE(now() - before, 60 * pc::kMillisecond);

    // A key stops the transfer; the kit then delivers nothing, so the fetch ends its wait
    // and hands over the buffer as it stands.
    std::fill(pas.record_buffer, pas.record_buffer + kPasBlockLength, 0x42);
    run_for(20 * pc::kMillisecond);
    machine().keyboard().push(pc::scan::kEnter, '\r');
    before = now();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_LT(now() - before, pc::kMillisecond);
    EXPECT_EQ(std::count(sample_block, sample_block + 2 * kBlockFrames, 0x42), 2 * kBlockFrames);
    EXPECT_TRUE(machine().keyboard().has_key()) << "the key is left for the keyboard handler";
    // Once the key is read, blocks flow again.
    machine().keyboard().clear();
    ASSERT_EQ(audio_driver.fetch(1), 1);
    EXPECT_EQ(std::count(sample_block, sample_block + 2 * kBlockFrames, 128), 2 * kBlockFrames);
}

TEST_F(AudioPasTest, MixerPlaces) {
    init();
    // Where each channel's level goes (mixer 0x40 channels, or volume indexes).
    const struct {
        int channel;
        bool volume;
        int first, second;
    } kPlaces[] = {
        {mixer_master, true, 4, 5}, {mixer_line, false, 6, 13}, {mixer_cd, false, 0, 15},
        {mixer_mic, false, 5, 12},  {mixer_treble, true, 3, 3}, {mixer_bass, true, 2, 2},
    };
    auto read = [](bool volume, int place) {
        return volume ? pas_read_volume(place) : pas_read_mixer(0x40, place);
    };
    for (const auto& p : kPlaces) {
        SCOPED_TRACE(p.channel);
        audio_driver.set_level(p.channel, 0xA0);
        EXPECT_EQ(read(p.volume, p.first), 10);
        EXPECT_EQ(read(p.volume, p.second), 10);
        EXPECT_EQ(audio_driver.get_level(p.channel), 160);
        audio_driver.set_level(p.channel, 255);
        EXPECT_EQ(audio_driver.get_level(p.channel), 240);
    }
    // The mean of two different places; channels without a place read the treble and
    // write nothing.
    pas_write_mixer(3, 0x40, 6);
    pas_write_mixer(8, 0x40, 13);
    EXPECT_EQ(audio_driver.get_level(mixer_line), 80);
    pas_write_volume(7, 3);
    audio_driver.set_level(mixer_voice, 255);
    EXPECT_EQ(audio_driver.get_level(mixer_voice), 112);
    EXPECT_EQ(audio_driver.get_level(mixer_pc_speaker), 112);
    EXPECT_EQ(audio_driver.level_step(mixer_mic), 64);
    EXPECT_EQ(audio_driver.level_step(mixer_cd), 32);
    audio_driver.select_input(input_mic);
    EXPECT_EQ(pas_read_mixer(0x40, 6), 3) << "input selection changes nothing";
}

TEST_F(AudioPasTest, StopClosesAndPutsTheMixerBack) {
    const std::uint16_t fresh = machine().dos().largest_free();
    init();
    audio_driver.start();
    audio_driver.set_level(mixer_cd, 0);
    audio_driver.stop();
    EXPECT_EQ(pas_read_mixer(0x40, 0), 12) << "the level saved at init";
    EXPECT_EQ(machine().dos().largest_free(), fresh);
    EXPECT_FALSE(card_->block_running());
    EXPECT_EQ(audio_driver.fetch(1), 0);
    audio_driver.stop();
}

}  // namespace
