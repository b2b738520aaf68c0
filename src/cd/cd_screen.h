// The parts of the CD player and mixer screen: hot map and highlight, big text, level and
// VU drawing, the CD display and track entry, and the actions behind the buttons.
#pragma once

#include <cstdint>

// Where the screen's changing parts are.
constexpr int kVuLeftRow = 8;
constexpr int kVuRightRow = 10;
constexpr int kCdDisplayRow = 17;   // rows 17-19: play symbol, big digits and captions
constexpr int kTrackColumn = 47;    // two big digits at 47 and 52
constexpr int kMinuteColumn = 58;   // at 58 and 63
constexpr int kSecondColumn = 68;   // at 68 and 73
constexpr int kTrackLabelRow = 21;  // tracks 1-10; row 23 holds 11-20
constexpr int kTrackCountRow = 22;

// The screen's own values; `selected` is the highlighted button ('A'..'S').
struct CdScreenState {
    char selected = 'A';
    int drive = 0;
    std::uint32_t last_update = 0;  // BIOS tick count of the last CD display update
    bool update_now = true;         // the next update runs whatever the tick count
    bool button_down = false;       // the mouse button was down at the last poll
    int held_polls = 0;             // polls since the press, while the button stays down
};
extern CdScreenState cd_screen;

// The hot map: 'A'..'S' for a button's cells, '-' for a track button, ' ' for nothing.
char hot_letter(int column, int row);
// The track of a track button cell (1-20), 0 elsewhere.
int track_at(int column, int row);
// Toggles attribute bit 6 of every cell of the button `letter`.
void toggle_highlight(char letter);

// Drawing into the text screen; everything but the background writes characters only, so
// the colours of the background and the highlight stay.
void draw_cd_background();
void draw_text_at(int column, int row, const char* text);
void draw_two_digits(int column, int value);  // rows 17-19, digits at column and column + 5
enum CdCaption : int { caption_track_entry = 0, caption_stopped = 1, caption_no_disc = 2 };
void draw_caption(CdCaption caption);
void draw_source_picture(int source);
void draw_vu(int level, int row);
void draw_levels();

// The CD part of the screen, at most every 5 BIOS clock ticks.
void cd_display_update();
// The two-digit track entry; returns when Esc or Enter is pressed.
void track_entry();

// The master volume step of the card in use.
int master_step();
// The input source and mixer actions B..L.
void mixer_action(char letter);
// The CD actions M..S; `track` is the track of a track button (letter '-').
void cd_action(char letter, int track = 0);

// Back to the start-up values (tests start clean).
void reset_cd_screen();
