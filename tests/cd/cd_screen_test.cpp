// The CD player and mixer screen without a CD drive: layout, hot map, level steps and
// clamps, level and VU drawing, keys, mouse presses and repeats, leaving.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio.h"
#include "cd/cd_audio.h"
#include "cd/cd_screen.h"
#include "config/settings.h"
#include "core/state.h"
#include "pc/machine/clock.h"
#include "pc/input/mouse.h"
#include "pc/machine/services.h"
#include "pc/video/vga.h"
#include "screens/screens.h"
#include "support/cd_screen_fixture.h"

namespace {

using Model = pc::SoundBlasterConfig::Model;

// The text screen as it is now.
TimedInput::Screen current_screen() {
    TimedInput::Screen screen;
    // Copies screen.size() bytes from the start of text video memory, so the snapshot keeps
    // characters and attributes interleaved as memory holds them; a cell's character sits at byte
    // (row * 80 + column) * 2.
    std::copy(text_video_memory(), text_video_memory() + screen.size(), screen.begin());
    return screen;
}

// The mouse driver position of the middle of a text cell.
int mouse_x(int column) {
    // Text cells are 8 driver units on a side, so adding 4 lands mid-cell: column 44 gives 356,
    // clear of the cell edges at 352 and 360.
    return column * 8 + 4;
}
// Rows use the same 8-unit cell: row 13 gives 108.
int mouse_y(int row) {
    return row * 8 + 4;
}

// Cells off the 80 by 25 grid (column -1 or 80, row 25) map to no button. Track cells come in
// pairs with a one-column gap, tracks 1 to 10 on row 21 and 11 to 20 on row 23. Track k sits at
// columns 47 + 3(k - 1) and the one after, so track 10 ends at 75 and columns 46, 49 and 76 hold
// none.
TEST(CdHotMap, ButtonsAndTrackCellsSitWhereTheBackgroundDrawsThem) {
    EXPECT_EQ(hot_letter(69, 2), 'A');
    EXPECT_EQ(hot_letter(76, 4), 'A');
    EXPECT_EQ(hot_letter(68, 3), ' ');
    EXPECT_EQ(hot_letter(2, 12), 'B');
    EXPECT_EQ(hot_letter(8, 13), ' ');
    EXPECT_EQ(hot_letter(59, 13), 'I');
    EXPECT_EQ(hot_letter(60, 13), 'J');
    EXPECT_EQ(hot_letter(59, 14), ' ');
    EXPECT_EQ(hot_letter(40, 19), 'R');
    EXPECT_EQ(hot_letter(44, 22), 'S');
    EXPECT_EQ(hot_letter(-1, 3), ' ');
    EXPECT_EQ(hot_letter(80, 3), ' ');
    EXPECT_EQ(hot_letter(3, 25), ' ');
    const struct {
        int column, row, track;
    } cells[] = {{47, 21, 1},  {48, 21, 1},  {49, 21, 0}, {50, 21, 2}, {75, 21, 10},
                 {47, 23, 11}, {75, 23, 20}, {47, 22, 0}, {76, 23, 0}, {46, 21, 0}};
    for (const auto& cell : cells) {
        EXPECT_EQ(track_at(cell.column, cell.row), cell.track) << cell.column << "," << cell.row;
    }
}

// Gives the CD screen fixture a name for the mixer tests; it adds nothing of its own.
class CdMixerTest : public CdScreenTest {};

// On the SB Pro model E and F move master by 32, so 128 goes to 160 and then down twice to 96.
// With the source set to the microphone, G and H move it by 64, from 64 to 128 and down twice to
// exactly 0.
TEST_F(CdMixerTest, SbProMovesMasterBy32AndTheMicrophoneBy64) {
    bind(Model::sbpro);
    set_level(mixer_master, 128);
    mixer_action('E');
    EXPECT_EQ(level(mixer_master), 160);
    mixer_action('F');
    mixer_action('F');
    EXPECT_EQ(level(mixer_master), 96);
    settings.source = input_mic;
    set_level(mixer_mic, 64);
    mixer_action('G');
    EXPECT_EQ(level(mixer_mic), 128);
    mixer_action('H');
    mixer_action('H');
    EXPECT_EQ(level(mixer_mic), 0);
}

TEST_F(CdMixerTest, Sb16MovesMasterBy8AndTrebleAndBassBy16) {
    bind(Model::sb16);
    set_level(mixer_master, 128);
    mixer_action('E');
    EXPECT_EQ(level(mixer_master), 136);
    mixer_action('F');
    mixer_action('F');
    EXPECT_EQ(level(mixer_master), 120);
    set_level(mixer_treble, 128);
    set_level(mixer_bass, 128);
    mixer_action('J');
    mixer_action('I');
    mixer_action('I');
    mixer_action('K');
    EXPECT_EQ(level(mixer_treble), 112);
    EXPECT_EQ(level(mixer_bass), 112);
    mixer_action('L');
    mixer_action('L');
    EXPECT_EQ(level(mixer_bass), 144);
    // G and H move the sampled input's channel: line here.
    settings.source = input_line;
    set_level(mixer_line, 100);
    set_level(mixer_cd, 100);
    mixer_action('G');
    // The step is read from the driver rather than written out. The CD level staying at 100 shows
    // that G touches only the selected input.
    EXPECT_EQ(level(mixer_line), 100 + audio_driver.level_step(mixer_line));
    EXPECT_EQ(level(mixer_cd), 100);
}

// Each case starts near an end so one step would leave 0 to 255. Master 3 minus 8 and bass 10
// minus 16 stop at 0, master 252 plus 8 and treble 250 plus 16 stop at 255, and starting at an end
// leaves the level there.
TEST_F(CdMixerTest, LevelsStayWithin0And255) {
    bind(Model::sb16);
    const struct {
        int channel, start;
        char letter;
        int expected;
    } cases[] = {
        {mixer_master, 0, 'F', 0},     {mixer_master, 3, 'F', 0},     {mixer_master, 255, 'E', 255},
        {mixer_master, 252, 'E', 255}, {mixer_treble, 250, 'J', 255}, {mixer_bass, 10, 'K', 0},
    };
    for (const auto& c : cases) {
        set_level(c.channel, c.start);
        mixer_action(c.letter);
        EXPECT_EQ(level(c.channel), c.expected) << c.letter << " from " << c.start;
    }
}

TEST_F(CdMixerTest, LevelBarsAndTonePercentagesFollowTheMixer) {
    bind(Model::sb16);
    bios_set_mode(0x03);
    draw_cd_background();
    set_level(mixer_master, 255);
    set_level(mixer_cd, 100);
    set_level(mixer_line, 15);
    set_level(mixer_mic, 160);
    const struct {
        int level;
        const char* shown;
    } tones[] = {{255, "107%"}, {128, " 53%"}, {24, " 10%"}, {23, "  9%"}, {0, "  0%"}};
    // Treble and bass get mirrored levels, so after the last pass (treble 0) bass stands at 255
    // and shows 107% at column 70. Each field is four right-aligned characters that drop
    // fractions: 24 still shows 10% while 23 falls to 9%.
    for (const auto& tone : tones) {
        set_level(mixer_treble, tone.level);
        set_level(mixer_bass, 255 - tone.level);
        draw_levels();
        const TimedInput::Screen screen = current_screen();
        EXPECT_EQ(text(screen, 59, 14, 4), tone.shown) << tone.level;
    }
    const TimedInput::Screen screen = current_screen();
    EXPECT_EQ(text(screen, 70, 14, 4), "107%");
    const struct { int row, lit; } bars[] = {{8, 15}, {9, 6}, {10, 0}, {11, 10}};
    for (const auto& bar : bars) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(character(screen, 62 + i, bar.row), i < bar.lit ? 254 : ' ')
                << "row " << bar.row << " cell " << i;
        }
    }
}

TEST_F(CdMixerTest, VuSegmentsLightAtTheirThresholds) {
    bios_set_mode(0x03);
    draw_cd_background();
    const struct {
        int level, lit;
    } cases[] = {{0, 0},   {1, 1},   {3, 2},   {4, 3},   {127, 7},
                 {128, 8}, {220, 8}, {221, 9}, {254, 9}, {255, 10}};
    // Levels sit on both sides of each threshold: 127 lights 7 segments and 128 lights 8, 220
    // still 8 and 221 gives 9, and only 255 lights all 10.
    for (const auto& c : cases) {
        draw_vu(c.level, kVuRightRow);
        const TimedInput::Screen screen = current_screen();
        // Each segment is two cells at columns 10 + 3i and 11 + 3i followed by a blank cell, so
        // segment 9 ends at column 38; lit cells hold 0xDB and unlit ones 0xB0.
        for (int i = 0; i < 10; ++i) {
            const std::uint8_t want = i < c.lit ? 0xDB : 0xB0;
            EXPECT_EQ(character(screen, 10 + 3 * i, kVuRightRow), want) << c.level << " " << i;
            EXPECT_EQ(character(screen, 11 + 3 * i, kVuRightRow), want) << c.level << " " << i;
            EXPECT_EQ(character(screen, 12 + 3 * i, kVuRightRow), ' ');
        }
    }
}

TEST_F(CdMixerTest, SourceButtonsSelectTheInputAndItsPicture) {
    bind(Model::sb16);
    bios_set_mode(0x03);
    draw_cd_background();
    std::string pictures[3];
    // D, C and B set the source to the letter minus 'B', so B gives 0, C 1 and D 2; the three-row
    // picture at columns 25 to 38 is read after each press.
    for (char letter : {'D', 'C', 'B'}) {
        mixer_action(letter);
        EXPECT_EQ(settings.source, letter - 'B');
        const TimedInput::Screen screen = current_screen();
        pictures[letter - 'B'] =
            text(screen, 25, 12, 14) + text(screen, 25, 13, 14) + text(screen, 25, 14, 14);
    }
    // Only neighbouring pictures are compared, which shows each change redraws the area; the
    // picture for source 0 is the one holding 0xDB.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0].find('\xDB'), std::string::npos);
}

TEST_F(CdMixerTest, OpensWithTheBackgroundLevelsAndAHighlightedExit) {
    bind(Model::sb16);
    settings.source = input_line;
    input.key(0.5, character_key('x'));
    input.key(0.6, kKeyEsc);
    run_screen();
    // Two keys are scheduled and two snapshots recorded; only the first is inspected for the
    // opening layout.
    ASSERT_EQ(input.screens().size(), 2u);
    const TimedInput::Screen& screen = input.screens()[0];
    EXPECT_EQ(text(screen, 16, 5, 47), "Up/Down: Move Cursor   Enter: Select  Esc: Exit");
    EXPECT_EQ(text(screen, 71, 3, 4), "Exit");
    EXPECT_EQ(text(screen, 3, 21, 37), "Play     Back  Fwd    Rew Fwd    Stop");
    EXPECT_EQ(text(screen, 3, 22, 38), "Pause      Track                 Eject");
    EXPECT_EQ(text(screen, 15, 23, 12), "Compact Disc");
    EXPECT_EQ(text(screen, 58, 13, 6), "Treble");
    EXPECT_EQ(text(screen, 45, 21, 1) + text(screen, 45, 22, 1) + text(screen, 45, 23, 1), "TRK");
    // The line picture is drawn, 'A' is highlighted (bit 6 of its cells), 'B' is not.
    EXPECT_EQ(character(screen, 25, 12), 0xDB);
    // Attribute bit 6 (0x40) marks the highlighted button: the Exit cell carries it and the 'B'
    // cell at (4, 13) does not.
    EXPECT_EQ(attribute(screen, 71, 3) & 0x40, 0x40);
    EXPECT_EQ(attribute(screen, 4, 13) & 0x40, 0);
    // Without a drive the CD display stays blank.
    EXPECT_EQ(text(screen, 47, 17, 30), std::string(30, ' '));
    // Leaving brings the graphics mode back.
    EXPECT_NE(machine().vga().mode(), pc::Vga::Mode::text);
}

// With no drive the cursor cycles only over the mixer letters A to L and wraps both ways. Up from
// A gives L, Down gives A again, then Up twice reaches K, which is still selected after x.
TEST_F(CdMixerTest, WithoutADriveUpAndDownCycleThroughAToL) {
    bind(Model::sb16);
    input.key(0.2, kKeyUp);
    input.key(0.3, kKeyDown);
    input.key(0.4, kKeyUp);
    input.key(0.5, kKeyUp);
    input.key(0.6, character_key('x'));
    run_screen();
    const auto& screens = input.screens();
    ASSERT_EQ(screens.size(), 5u);
    // After Up from 'A': 'L' lit, 'A' back to its colours.
    EXPECT_EQ(attribute(screens[1], 72, 13) & 0x40, 0x40);
    // The XOR with 0x40 shows that removing the highlight changes bit 6 and nothing else in Exit's
    // attribute.
    EXPECT_EQ(attribute(screens[1], 71, 3), attribute(screens[0], 71, 3) ^ 0x40);
    // Down from 'L' wraps to 'A'; Up twice gives 'K'.
    EXPECT_EQ(attribute(screens[2], 71, 3), attribute(screens[0], 71, 3));
    EXPECT_EQ(attribute(screens[4], 68, 13) & 0x40, 0x40);
    EXPECT_EQ(cd_screen.selected, 'K');
}

TEST_F(CdMixerTest, EnterAndSpaceChooseTheHighlightedButton) {
    bind(Model::sb16);
    set_level(mixer_master, 128);
    // Four Downs move the cursor from A to E. Enter and Space each raise master by 8 to 144, then
    // Down to F and Enter lower it by 8, leaving 136.
    for (int i = 0; i < 4; ++i) {
        input.key(0.1 + 0.1 * i, kKeyDown);  // 'E': master up
    }
    input.key(0.6, kKeyEnterCode);
    input.key(0.7, kKeySpace);
    input.key(0.8, kKeyDown);  // 'F': master down
    input.key(0.9, kKeyEnterCode);
    input.key(1.0, kKeyEsc);
    run_screen();
    EXPECT_EQ(level(mixer_master), 128 + 8);
    // Byte (8 * 80 + 69) * 2 is the character of the eighth bar cell on master's row 8; 136 / 16 =
    // 8 lights cells 0 to 7, so column 69 is the last lit one.
    EXPECT_EQ(input.screens().back()[(8 * 80 + 62 + 7) * 2], 254);  // bar of 136 / 16 = 8 cells
}

TEST_F(CdMixerTest, MousePressActsOnceThenRepeatsWhileHeld) {
    bind(Model::sb16);
    core.mouse_available = 1;
    set_level(mixer_master, 64);
    // A short press, a press on a blank cell, a half-second hold on 'E', then 'F' held a
    // little longer than 12 polls of 20 ms.
    input.mouse(0.2, mouse_x(44), mouse_y(10), true);
    input.mouse(0.35, mouse_x(44), mouse_y(10), false);
    // A press on a cell with no button changes no level.
    input.mouse(0.5, mouse_x(30), mouse_y(20), true);
    input.mouse(0.6, mouse_x(30), mouse_y(20), false);
    // Held from 1.0 s to 1.5 s, that is 25 polls of 20 ms: the press acts once and repeats fire at
    // polls 12, 17 and 22, five apart, while the next at 27 falls after the release.
    input.mouse(1.0, mouse_x(44), mouse_y(10), true);
    input.mouse(1.5, mouse_x(44), mouse_y(10), false);
    // Held 0.3 s, 15 polls: one action plus the repeat at 12, since 17 would come after the
    // release.
    input.mouse(2.0, mouse_x(44), mouse_y(13), true);
    input.mouse(2.3, mouse_x(44), mouse_y(13), false);
    input.key(2.5, character_key('x'));
    run_screen();
    // 1 + (1 + repeats at 12, 17, 22 polls) - (1 + a repeat at 12 polls) presses of 8.
    EXPECT_EQ(level(mixer_master), 64 + 8 + 4 * 8 - 2 * 8);
    // The selection follows the last button pressed with the mouse, and the pointer is not visible
    // after leaving.
    EXPECT_EQ(cd_screen.selected, 'F');
    EXPECT_FALSE(machine().mouse().pointer_visible());
}

TEST_F(CdMixerTest, WithoutADriveClicksOnThePlayerDoNothing) {
    bind(Model::sb16);
    core.mouse_available = 1;
    // 'M' and track 1 sit on the player, so without a drive neither press moves the selection off
    // A, and A keeps its highlight.
    input.mouse(0.2, mouse_x(5), mouse_y(18), true);  // 'M'
    input.mouse(0.3, mouse_x(5), mouse_y(18), false);
    input.mouse(0.4, mouse_x(47), mouse_y(21), true);  // track 1
    input.mouse(0.5, mouse_x(47), mouse_y(21), false);
    input.key(0.7, character_key('x'));
    run_screen();
    EXPECT_EQ(cd_screen.selected, 'A');
    const TimedInput::Screen& screen = input.screens().back();
    EXPECT_EQ(attribute(screen, 71, 3) & 0x40, 0x40);
}

TEST_F(CdMixerTest, ClickOnExitLeaves) {
    bind(Model::sb16);
    core.mouse_available = 1;
    input.mouse(0.2, mouse_x(72), mouse_y(3), true);
    input.mouse(0.3, mouse_x(72), mouse_y(3), false);
    run_screen();
    EXPECT_NE(machine().vga().mode(), pc::Vga::Mode::text);
    // The release is scheduled at 300 ms, so a clock still below that shows the screen left on the
    // press itself.
    EXPECT_LT(machine().clock().now(), 300 * pc::kMillisecond);
}

}  // namespace
