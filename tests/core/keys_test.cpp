// Key reading, the key table's actions, random changes and picture pasting.
#include <gtest/gtest.h>

#include "config/saved_settings.h"
#include "config/settings.h"
#include "core/keys.h"
#include "core/random.h"
#include "core/state.h"
#include "effects/effect_table.h"
#include "effects/translate.h"
#include "palette/palette_bank.h"
#include "pc/input/keyboard.h"
#include "support/machine_fixture.h"

namespace {

// Setting saved_count to 0 means a random change cannot take a saved line. The flame and display
// indexes come back from the select calls and are narrowed into the int16 settings.
class KeysTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        saved_count = 0;
        palette_count = 9;
        select_wave(0);
        settings.flame = static_cast<std::int16_t>(select_flame(0));
        settings.display = static_cast<std::int16_t>(select_display(0));
    }
    // Queues one scan/character pair and returns the action code that read_key gives for it.
    std::int16_t press(std::uint8_t scan, std::uint8_t character) {
        machine().keyboard().push(scan, character);
        return read_key();
    }
};

TEST_F(KeysTest, NoKeyGivesZero) {
    EXPECT_EQ(read_key(), 0);
}

TEST_F(KeysTest, OnlyTheNewestOfTypedAheadKeysCounts) {
    machine().keyboard().push(0x11, 'w');
    machine().keyboard().push(0x21, 'f');
    machine().keyboard().push(0x20, 'd');
    // Code 10 belongs to the last key, 'd'. The emptied buffer shows that the two earlier keys
    // were consumed and thrown away.
    EXPECT_EQ(read_key(), 10);
    EXPECT_FALSE(machine().keyboard().has_key());
}

// Shifted and unshifted characters on the same key give the same code. Keys with character 0 are
// told apart by scan code alone, and several different keys share codes 250 and 253.
TEST_F(KeysTest, KeyTable) {
    const struct {
        std::uint8_t scan, character;
        std::int16_t code;
    } cases[] = {
        {0x01, 27, 1},    {0x33, ',', 2},   {0x33, '<', 2},   {0x34, '.', 3},   {0x34, '>', 3},
        {0x0C, '-', 4},   {0x0C, '_', 4},   {0x0D, '+', 5},   {0x0D, '=', 5},   {0x11, 'W', 6},
        {0x11, 'w', 6},   {0x21, 'f', 7},   {0x19, 'P', 8},   {0x39, ' ', 9},   {0x20, 'd', 10},
        {0x32, 'm', 11},  {0x26, 'L', 12},  {0x14, 't', 13},  {0x09, '*', 15},  {0x02, '!', 16},
        {0x1F, 's', 17},  {0x2D, 'X', 18},  {0x43, 0, 245},   {0x44, 0, 246},   {0x3E, 0, 247},
        {0x3D, 0, 248},   {0x3C, 0, 249},   {0x1C, 13, 250},  {0x0F, 9, 250},   {0x48, 0, 250},
        {0x10, 'q', 250}, {0x3F, 0, 250},   {0x17, 'i', 251}, {0x2E, 'C', 252}, {0x3B, 0, 253},
        {0x54, 0, 253},   {0x35, '/', 253}, {0x35, '?', 253},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(press(c.scan, c.character), c.code)
            << "scan " << int{c.scan} << " character " << int{c.character};
    }
}

// Code 14 sets settings.wave from the letter, not from the scan order: 0x1E gives 0, 0x15 gives 24
// and 0x2C gives 25.
TEST_F(KeysTest, AltLettersSetTheWaveByScanCode) {
    EXPECT_EQ(press(0x1E, 0), 14);  // Alt+A
    EXPECT_EQ(settings.wave, 0);
    EXPECT_EQ(press(0x15, 0), 14);  // Alt+Y
    EXPECT_EQ(settings.wave, 24);
    EXPECT_EQ(press(0x2C, 0), 14);  // Alt+Z
    EXPECT_EQ(settings.wave, 25);
    // Acting on code 14 copies settings.wave into current_wave, modulo wave_count.
    act_on_key(14);
    EXPECT_EQ(settings.current_wave, 25 % wave_count());
}

// Code 12 toggles the lock. Only unlocking arms a change.
TEST_F(KeysTest, LockTwiceLocksThenUnlocksWithAnImmediateChange) {
    act_on_key(12);
    EXPECT_EQ(settings.locked, 1);
    EXPECT_EQ(core.change_pending, 0);
    act_on_key(12);
    EXPECT_EQ(settings.locked, 0);
    EXPECT_EQ(core.change_pending, 1);
}

TEST_F(KeysTest, RunEndArmsAChangeUnlessLockedOrJustChanged) {
    act_on_key(0);
    EXPECT_EQ(core.change_pending, 1);

    // A change is already pending here, so the 0 that follows shows that code 0 clears it while
    // just_changed is set.
    core.change_pending = 1;
    core.just_changed = 1;
    act_on_key(0);
    EXPECT_EQ(core.change_pending, 0);

    core.just_changed = 0;
    settings.locked = 1;
    act_on_key(0);
    EXPECT_EQ(core.change_pending, 0);

    // Code 9 arms a change even though settings.locked is 1.
    act_on_key(9);  // space forces a change even when locked
    EXPECT_EQ(core.change_pending, 1);
}

// Code 2 lowers and code 3 raises silence_level, clamped to 0..127.
TEST_F(KeysTest, SilenceLevelStaysWithinItsRange) {
    settings.silence_level = 0;
    act_on_key(2);
    EXPECT_EQ(settings.silence_level, 0);
    settings.silence_level = 127;
    act_on_key(3);
    EXPECT_EQ(settings.silence_level, 127);
    act_on_key(2);
    EXPECT_EQ(settings.silence_level, 126);
}

TEST_F(KeysTest, SimpleSettingSteps) {
    // Codes 4 and 5 step the sample rate by 1000. Code 11 wraps m_key_mode from 2 to 0, code 13
    // wraps palette_table from 9 to 0, and code 15 toggles stereo and zeroes the sample rate.
    settings.sample_rate = 44100;
    act_on_key(4);
    EXPECT_EQ(settings.sample_rate, 43100);
    act_on_key(5);
    act_on_key(5);
    EXPECT_EQ(settings.sample_rate, 45100);

    settings.m_key_mode = 2;
    act_on_key(11);
    EXPECT_EQ(settings.m_key_mode, 0);

    settings.palette_table = 9;
    act_on_key(13);
    EXPECT_EQ(settings.palette_table, 0);

    settings.stereo = 1;
    act_on_key(15);
    EXPECT_EQ(settings.stereo, 0);
    EXPECT_EQ(settings.sample_rate, 0);

    act_on_key(1);
    EXPECT_EQ(core.exit_requested, 1);
}

TEST_F(KeysTest, EffectStepsWrapAndSkipDisabledEntries) {
    select_wave(wave_count() - 1);
    act_on_key(6);
    EXPECT_EQ(settings.current_wave, 0);

    settings.flame = 0;
    flame_table[1].enabled = 0;
    // Starting from flame 0 with entry 1 disabled, the step goes to 2. It wraps to 0 when there
    // are only two flames.
    act_on_key(7);
    EXPECT_EQ(settings.flame, flame_count() > 2 ? 2 : 0);

    settings.display = static_cast<std::int16_t>(display_count() - 1);
    act_on_key(10);
    EXPECT_EQ(settings.display, 0);
}

TEST_F(KeysTest, NextPictureWithoutPicturesDoesNothing) {
    picture_count = 0;
    const std::uint32_t state = random_state();
    // With no pictures, code 18 draws no random number and leaves flame_skip at 0.
    act_on_key(18);
    EXPECT_EQ(random_state(), state);
    EXPECT_EQ(core.flame_skip, 0);
}

// Replays the generator to find the values the random change must have drawn, in order.
TEST_F(KeysTest, RandomChangeDrawOrder) {
    settings.personal = 0;
    saved_count = 3;    // present, but `personal` says never
    table_choices = 0;  // translation unavailable: no table draw
    morvane_srand(12345);
    // These are drawn in the order random_change must use them: palette table, palette, flame,
    // wave, display and spectrum. The state after all six proves that no extra draw was made.
    const int palette_table_draw = morvane_rand();
    const int palette_draw = morvane_rand();
    const int flame_draw = morvane_rand();
    const int wave_draw = morvane_rand();
    const int display_draw = morvane_rand();
    const int spectrum_draw = morvane_rand();
    const std::uint32_t after = random_state();

    morvane_srand(12345);
    // Starting from 0 makes the one-in-five spectrum switch visible in the result.
    settings.fft_active = 0;
    random_change();
    EXPECT_EQ(settings.palette_table, palette_table_draw % 10);
    EXPECT_EQ(settings.palette, palette_draw % palette_count);
    EXPECT_EQ(settings.flame, flame_draw % flame_count());
    EXPECT_EQ(settings.current_wave, wave_draw % wave_count());
    EXPECT_EQ(settings.display, display_draw % display_count());
    EXPECT_EQ(settings.fft_active, spectrum_draw % 5 == 0 ? 1 : 0);
    EXPECT_EQ(random_state(), after);
    EXPECT_EQ(core.just_changed, 1);
}

TEST_F(KeysTest, PersonalDecidesWhetherASavedLineIsTaken) {
    saved_count = 2;
    settings.personal = 1;  // always: one draw, for the entry
    morvane_srand(7);
    morvane_rand();
    const std::uint32_t after_one_draw = random_state();
    morvane_srand(7);
    random_change();
    EXPECT_EQ(random_state(), after_one_draw);

    // random: about two changes in three take a saved line (two draws: the decision and
    // the entry) instead of the six or more draws of a fresh change.
    settings.personal = 2;
    morvane_srand(99);
    int saved_taken = 0;
    // Each round predicts the state after two draws, rewinds to the start state through
    // morvane_srand, and then counts the rounds in which random_change stopped at exactly two
    // draws.
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t start = random_state();
        morvane_rand();
        morvane_rand();
        const std::uint32_t after_two_draws = random_state();
        morvane_srand(start);
        random_change();
        if (random_state() == after_two_draws)
            ++saved_taken;
    }
    // Two in three of 300 is about 200; the 170..230 window allows for chance.
    EXPECT_GT(saved_taken, 170);
    EXPECT_LT(saved_taken, 230);
}

// clip_paste_rectangle cuts w and h so both the source and the destination stay inside the
// picture, and then drops one column from an odd width. In the last case the height becomes 203 -
// 120 = 83.
TEST(PasteRectangle, Clipping) {
    const struct {
        PasteRectangle in;
        int w, h;
    } cases[] = {
        {{269, 0, 0, 0, 100, 60}, 50, 60},     // cut to 319 - 269, stays even
        {{0, 0, 0, 0, 101, 60}, 100, 60},      // odd width loses one
        {{0, 150, 0, 0, 100, 60}, 100, 53},    // 203 - 150
        {{0, 0, 260, 120, 100, 100}, 58, 83},  // destination cuts: 319 - 260 = 59 -> 58
    };
    for (const auto& c : cases) {
        const PasteRectangle out = clip_paste_rectangle(c.in);
        EXPECT_EQ(out.w, c.w);
        EXPECT_EQ(out.h, c.h);
    }
}

}  // namespace
