// Spectrum colouring: which bank palette each colour comes from, and the DAC it programs.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/audio.h"
#include "config/settings.h"
#include "effects/spectrum.h"
#include "palette/palette_bank.h"
#include "pc/machine/machine.h"
#include "pc/video/vga.h"
#include "support/machine_fixture.h"
#include "support/waves_fixture.h"

using waves_test::fill_alternating;
using waves_test::fill_block;
using waves_test::set_frame;

namespace {

class SpectrumTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Eight palettes that differ in every component: bank p, byte i = (7p + i) mod 64.
        for (int p = 0; p < kPaletteSlots; ++p) {
            for (int i = 0; i < kPaletteBytes; ++i) {
                palette_bank[p][i] = static_cast<std::uint8_t>((7 * p + i) % 64);
            }
        }
        palette_count = 8;
        settings.palette = 3;
        std::memset(current_palette, 63, kPaletteBytes);
    }
    // The bank palette colour j of the current palette came from.
    static int source_of(int j) {
        for (int p = 0; p < palette_count; ++p) {
            if (std::memcmp(current_palette + 3 * j, palette_bank[p] + 3 * j, 3) == 0)
                return p;
        }
        return -1;
    }
    void expect_dac_matches_current_palette() {
        const auto& dac = machine().vga().dac();
        for (int j = 0; j < 256; ++j) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(dac[j][c], current_palette[3 * j + c]) << "colour " << j;
            }
        }
    }
};

TEST_F(SpectrumTest, ConstantBlockLeavesThePaletteInUse) {
    for (const int value : {128, 0, 255, 90}) {
        fill_block(value, value);
        spectrum_palette();
        for (int j = 0; j < 256; ++j)
            ASSERT_EQ(source_of(j), 3) << value << " colour " << j;
        for (const std::uint16_t bin : spectrum_bins)
            EXPECT_EQ(bin, 0) << value;
        expect_dac_matches_current_palette();
    }
}

TEST_F(SpectrumTest, AlternatingBlockColoursTheLowestEightFromSixPalettesOn) {
    fill_alternating(0, 255);
    spectrum_palette();
    EXPECT_EQ(spectrum_bins[31], 320);
    for (int b = 0; b < 31; ++b)
        EXPECT_EQ(spectrum_bins[b], 0) << b;
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(source_of(j), j < 8 ? 1 : 3) << j;  // (3 + 6) mod 8
    expect_dac_matches_current_palette();
}

// Steps of one either way are no turn; both channels are counted, the right one carrying
// on from where the left one ended.
TEST_F(SpectrumTest, BinsCountTurnsOfBothChannelsAndIgnoreStepsOfOne) {
    const struct {
        const char* name;
        int left[2], right[2];  // each channel alternates between its two values
        int bin, count;         // the one bin that counts, and its count (none: count 0)
    } cases[] = {
        {"steps of one", {100, 101}, {100, 101}, 0, 0},
        {"steps of two", {100, 102}, {100, 102}, 0, 320},
        // The left channel's 320 turns put 160 swings in bin 31; the right one's single
        // turn, into the constant, starts a swing that never ends.
        {"left channel alone", {0, 255}, {128, 128}, 31, 160},
        // The left channel's run of 320 frames ends at the right one's first turn: 255 div
        // 16 = 15 more in bin 31, then its 160 swings.
        {"right channel alone", {128, 128}, {0, 255}, 31, 175},
    };
    for (const auto& c : cases) {
        for (int k = 0; k < kBlockFrames; ++k)
            set_frame(k, c.left[k % 2], c.right[k % 2]);
        spectrum_palette();
        for (int b = 0; b < 32; ++b)
            EXPECT_EQ(spectrum_bins[b], b == c.bin ? c.count : 0) << c.name << " bin " << b;
        // Colours 8b .. 8b+7 follow bin 31 - b; six or more there picks (3 + 6) mod 8.
        const int first = 8 * (31 - c.bin);
        for (int j = first; j < first + 8; ++j)
            EXPECT_EQ(source_of(j), c.count >= 6 ? 1 : 3) << c.name << " colour " << j;
        expect_dac_matches_current_palette();
    }
}

TEST_F(SpectrumTest, LongRunsFillTheirBins) {
    // A slow triangle: 64 frames up by 2, 64 down by 2, repeated. Each run of 63 frames
    // adds 63 div 16 = 3 to bin 7; swings of about 126 go to bin 31.
    for (int k = 0; k < kBlockFrames; ++k) {
        const int phase = k % 128;
        const int v = phase < 64 ? 2 * phase : 2 * (128 - phase);
        sample_block[2 * k] = sample_block[2 * k + 1] = static_cast<std::int16_t>(v);
    }
    spectrum_palette();
    EXPECT_GE(spectrum_bins[7], 6);
    EXPECT_GT(spectrum_bins[31], 0);
    // Colours 192..199 follow bin 7: six or more there picks palette (3 + 6) mod 8.
    for (int j = 192; j < 200; ++j)
        EXPECT_EQ(source_of(j), 1) << j;
    EXPECT_EQ(source_of(191), 3);
    expect_dac_matches_current_palette();
}

TEST_F(SpectrumTest, PaletteOutsideTheBankStillReadsInsideIt) {
    settings.palette = -13;  // -13 mod 8 = 3
    fill_alternating(0, 255);
    spectrum_palette();
    EXPECT_EQ(source_of(0), 1);
    EXPECT_EQ(source_of(100), 3);
}

TEST_F(SpectrumTest, EmptyBankLeavesPaletteAndDacAlone) {
    palette_count = 0;
    const auto before = machine().vga().dac();
    fill_alternating(0, 255);
    spectrum_palette();
    EXPECT_EQ(current_palette[0], 63);
    EXPECT_EQ(machine().vga().dac(), before);
}

}  // namespace
