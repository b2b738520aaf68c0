// The CD screen's mixer half: VU meters, level bars, treble and bass, and the input and
// level buttons B..L, all through the audio driver's mixer entries.
#include "audio/audio.h"
#include "audio/audiosbp.h"
#include "cd/cd_screen.h"
#include "config/settings.h"

namespace {

// Character codes for VU segments and level bars. Only the character byte is written, so the
// background keeps its colours.
constexpr std::uint8_t kLitSegment = 0xDB;
constexpr std::uint8_t kUnlitSegment = 0xB0;
constexpr std::uint8_t kBarCell = 254;

// A driver without a level entry reads as level 0, and without a step entry as step 0. A step of 0
// leaves the level where it was.
int get_level(int channel) {
    return audio_driver.get_level != nullptr ? audio_driver.get_level(channel) : 0;
}

int level_step(int channel) {
    return audio_driver.level_step != nullptr ? audio_driver.level_step(channel) : 0;
}

// Moves a channel's level by `change`, kept within 0..255.
void change_level(int channel, int change) {
    // The sum is clamped before it is written: a step of 32 from 240 sets 255, and a step of -32
    // from 10 sets 0. Nothing is written when the driver has no set_level.
    int level = get_level(channel) + change;
    level = level < 0 ? 0 : (level > 255 ? 255 : level);
    if (audio_driver.set_level != nullptr) {
        audio_driver.set_level(channel, level);
    }
}

// The mixer channel of the sampled input.
int input_channel() {
    // Any source other than line or mic, including an out-of-range value, maps to the CD channel.
    switch (settings.source) {
        case input_line:
            return mixer_line;
        case input_mic:
            return mixer_mic;
        default:
            return mixer_cd;
    }
}

// "p%" with p = level x 107 / 255: blank hundreds below 100, blank tens below 10.
void draw_percentage(int column, int row, int level) {
    // Integer arithmetic: level 255 gives 107 and prints "107%"; level 128 gives 13696 / 255 = 53
    // and prints " 53%"; level 2 gives 0 and prints "  0%". The text is always four characters, so
    // a shorter number fully covers a longer one.
    const int p = level * 107 / 255;
    char text[5];
    text[0] = p < 100 ? ' ' : static_cast<char>('0' + p / 100);
    text[1] = p < 10 ? ' ' : static_cast<char>('0' + p / 10 % 10);
    text[2] = static_cast<char>('0' + p % 10);
    text[3] = '%';
    text[4] = '\0';
    draw_text_at(column, row, text);
}

}  // namespace

// Segment i lights at a doubling threshold (1, 2, 4 ... 128), then above 220 and at 255, so a
// level of 100 lights the first seven. Each segment is two cells, drawn at column 10 + 3i.
void draw_vu(int level, int row) {
    constexpr int kSegments = 10;
    const bool lit[kSegments] = {level >= 1,  level >= 2,  level >= 4,   level >= 8,  level >= 16,
                                 level >= 32, level >= 64, level >= 128, level > 220, level == 255};
    for (int i = 0; i < kSegments; ++i) {
        const char cell = static_cast<char>(lit[i] ? kLitSegment : kUnlitSegment);
        const char segment[3] = {cell, cell, '\0'};
        draw_text_at(10 + 3 * i, row, segment);
    }
}

void draw_levels() {
    constexpr struct {
        int row, channel;
    } kBars[] = {{8, mixer_master}, {9, mixer_cd}, {10, mixer_line}, {11, mixer_mic}};
    constexpr int kBarCells = 16;
    for (const auto& bar : kBars) {
        // Each bar cell stands for 16 levels, so a level of 200 lights 12 of the 16 cells. The
        // other cells are written as spaces, so a falling level clears the old ones.
        const int lit = get_level(bar.channel) / 16;
        char cells[kBarCells + 1];
        for (int i = 0; i < kBarCells; ++i) {
            cells[i] = static_cast<char>(i < lit ? kBarCell : ' ');
        }
        cells[kBarCells] = '\0';
        draw_text_at(62, bar.row, cells);
    }
    draw_percentage(59, 14, get_level(mixer_treble));
    draw_percentage(70, 14, get_level(mixer_bass));
}

// Cards whose DSP major version is 4 or higher get the finer master step of 8; older ones get 32.
int master_step() {
    return sbp.dsp_major >= 4 ? 8 : 32;
}

void mixer_action(char letter) {
    switch (letter) {
        case 'B':
        case 'C':
        case 'D':
            settings.source = static_cast<std::int16_t>(letter - 'B');
            if (audio_driver.select_input != nullptr) {
                audio_driver.select_input(settings.source);
            }
            draw_source_picture(settings.source);
            return;
        case 'E':
            change_level(mixer_master, master_step());
            break;
        case 'F':
            change_level(mixer_master, -master_step());
            break;
        case 'G':
            change_level(input_channel(), level_step(input_channel()));
            break;
        case 'H':
            change_level(input_channel(), -level_step(input_channel()));
            break;
        case 'I':
            change_level(mixer_treble, -level_step(mixer_treble));
            break;
        case 'J':
            change_level(mixer_treble, level_step(mixer_treble));
            break;
        case 'K':
            change_level(mixer_bass, -level_step(mixer_bass));
            break;
        case 'L':
            change_level(mixer_bass, level_step(mixer_bass));
            break;
        // Any other letter returns without redrawing the levels.
        default:
            return;
    }
    draw_levels();
}
