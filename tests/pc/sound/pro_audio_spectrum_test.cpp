// The Pro AudioSpectrum model and its kit: hardware version, mixer levels and their copy,
// and PCM buffering recording one block at a time.
#include "pc/sound/pro_audio_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/machine/clock.h"
#include "pc/dos/dos.h"
#include "pc/sound/pas_kit.h"
#include "pc/machine/services.h"
#include "support/cards_fixture.h"

namespace {

using pc::ProAudioSpectrum;

// Each test gets a machine with the card attached and its own 720-byte DOS block as the record
// buffer, separate from the block pas_open_pcm takes for itself.
class ProAudioSpectrumTest : public CardsTest {
  protected:
    void SetUp() override {
        CardsTest::SetUp();
        card_ = &pc::attach_pro_audio_spectrum(machine());
        std::uint16_t largest = 0;
        // 45 paragraphs of 16 bytes give exactly 720 bytes, one block, addressed at offset 0.
        buffer_ = real_pointer(dos_allocate(45, &largest), 0);
    }
    // Opens PCM buffering for 720-byte blocks at `rate`.
    void open(std::uint16_t rate, int stereo = 0) {
        // The block size is set before opening, so the open sizes its buffer for 720-byte blocks.
        pas_set_block_size(720);
        ASSERT_EQ(pas_open_pcm(-1, -1, 4, 4), 0);
        pas_set_pcm_state(rate, stereo, 0, 8);
    }
    // Starts a block and waits until the kit hands it over; false when it never does.
    bool record_block() {
        pas_start_block_input();
        // Up to 200 steps of 1 ms give 200 ms of machine time, well above the 90 ms a mono 8000 Hz
        // block needs or the about 33 ms of a stereo 11025 Hz block (360 frames).
        for (int i = 0; i < 200; ++i) {
            if (pas_continue_block_input(buffer_))
                return true;
            run_for(pc::kMillisecond);
        }
        return false;
    }
    // With step 2, start 0 and 1 pick the two interleaved halves of a stereo block; a start past
    // 719 scans nothing and returns -255.
    int peak_to_peak(int start = 0, int step = 1) {
        int lo = 255, hi = 0;
        for (int i = start; i < 720; i += step) {
            lo = std::min<int>(lo, buffer_[i]);
            hi = std::max<int>(hi, buffer_[i]);
        }
        return hi - lo;
    }

    ProAudioSpectrum* card_ = nullptr;
    std::uint8_t* buffer_ = nullptr;
};

TEST_F(ProAudioSpectrumTest, HardwareVersionOnlyWithACard) {
    // Only board 0 answers; without the card every call reports failure or zero.
    EXPECT_EQ(pas_hardware_version(0), ProAudioSpectrum::kHardwareVersion);
    EXPECT_EQ(pas_hardware_version(1), -1);
    rebuild(pc::MachineConfig{});
    EXPECT_EQ(pas_hardware_version(0), -1);
    EXPECT_NE(pas_open_pcm(-1, -1, 4, 4), 0);
    EXPECT_EQ(pas_read_mixer(0x40, 6), 0);
}

TEST_F(ProAudioSpectrumTest, MixerLevelsAndTheirCopy) {
    pas_write_mixer(9, 0x40, 6);
    pas_write_mixer(40, 0x40, 13);  // levels stop at 15
    pas_write_mixer(5, 0x20, 6);    // no such mixer
    pas_write_mixer(5, 0x40, 16);   // no such channel
    pas_write_volume(3, 3);
    // A negative level reads back as 0 below.
    pas_write_volume(-2, 2);
    EXPECT_EQ(pas_read_mixer(0x40, 6), 9);
    EXPECT_EQ(pas_read_mixer(0x40, 13), 15);
    EXPECT_EQ(pas_read_mixer(0x20, 6), 0);
    EXPECT_EQ(pas_read_mixer(0x40, 16), 0);
    EXPECT_EQ(pas_read_volume(3), 3);
    EXPECT_EQ(pas_read_volume(2), 0);
    EXPECT_EQ(pas_read_volume(8), 0);

    // The saved copy is restored over the later writes, so the levels read as before them.
    pas_save_mixer();
    pas_write_mixer(1, 0x40, 6);
    pas_write_volume(14, 3);
    pas_restore_mixer();
    EXPECT_EQ(pas_read_mixer(0x40, 6), 9);
    EXPECT_EQ(pas_read_volume(3), 3);
}

TEST_F(ProAudioSpectrumTest, BlocksAreRecordedAtTheRateAndHandedOverOnce) {
    ToneSource tone(500.0, 0.5f, 0.5f);
    machine().analogue_inputs().line = &tone;
    open(8000);
    pas_start_block_input();
    // 720 mono bytes at 8000 Hz take 90 ms.
    run_for(89 * pc::kMillisecond);
    // 720 mono bytes at 8000 Hz end at 90 ms, so the block is not ready at 89 ms and is ready at
    // 91 ms.
    EXPECT_EQ(pas_continue_block_input(buffer_), 0);
    run_for(2 * pc::kMillisecond);
    EXPECT_EQ(pas_continue_block_input(buffer_), 1);
    EXPECT_EQ(pas_continue_block_input(buffer_), 0) << "a block is handed over once";
    EXPECT_EQ(tone.frames_read, 720u);
    // Unsigned bytes around 128, at the line channels' power-on level of 12/15.
    EXPECT_EQ(buffer_[0], 128);
    // 102 fits 2 × 0.5 amplitude × 12/15 level × 128 ≈ 102.
    EXPECT_NEAR(peak_to_peak(), 102, 3);

    pas_start_block_input();
    run_for(50 * pc::kMillisecond);
    pas_stop_block_transfer();
    run_for(100 * pc::kMillisecond);
    EXPECT_EQ(pas_continue_block_input(buffer_), 0) << "nothing after a stop";
}

TEST_F(ProAudioSpectrumTest, EveryInputIsRecordedAtItsMixerLevels) {
    ToneSource cd(300.0, 0.8f, 0.8f), line(500.0, 0.8f, 0.8f), mic(700.0, 0.8f, 0.8f);
    machine().analogue_inputs() = {&cd, &line, &mic};
    open(11025, 1);
    // Every channel of mixer 40h starts at 0 so only the pair under test reaches the recording.
    for (int channel = 0; channel < 16; ++channel)
        pas_write_mixer(0, 0x40, channel);
    const struct { int left, right; } kPairs[] = {{0, 15}, {6, 13}, {5, 12}};
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(pair.left);
        pas_write_mixer(15, 0x40, pair.left);
        pas_write_mixer(5, 0x40, pair.right);
        ASSERT_TRUE(record_block());
        // At level 15 a 0.8 tone swings 2 × 0.8 × 128 ≈ 204, and at level 5 a third of that, about
        // 68.
        EXPECT_NEAR(peak_to_peak(0, 2), 203, 4);
        EXPECT_NEAR(peak_to_peak(1, 2), 68, 4);
        pas_write_mixer(0, 0x40, pair.left);
        pas_write_mixer(0, 0x40, pair.right);
    }
    // With all levels back at 0 the block is pure silence.
    ASSERT_TRUE(record_block());
    EXPECT_EQ(std::count(buffer_, buffer_ + 720, 128), 720) << "silence is 128";
}

TEST_F(ProAudioSpectrumTest, OpenChecksItsArgumentsAndTakesItsBufferFromDos) {
    EXPECT_NE(pas_open_pcm(0x2000, -1, 4, 4), 0);
    EXPECT_NE(pas_open_pcm(-1, 100, 4, 4), 0);
    EXPECT_NE(pas_open_pcm(-1, -1, 0, 4), 0);
    EXPECT_NE(pas_open_pcm(-1, -1, 17, 4), 0);
    const std::uint16_t before = machine().dos().largest_free();
    ASSERT_EQ(pas_open_pcm(-1, -1, 4, 4), 0);
    // The DOS block header costs one paragraph on top of the 45 for the buffer.
    EXPECT_EQ(machine().dos().largest_free(), before - 46);  // 45 paragraphs and their header
    pas_close_pcm();
    EXPECT_EQ(machine().dos().largest_free(), before);
    // 44 is below the 46 paragraphs the open took above, so this open fails.
    leave_dos_memory(44);
    EXPECT_NE(pas_open_pcm(-1, -1, 4, 4), 0);
}

}  // namespace
