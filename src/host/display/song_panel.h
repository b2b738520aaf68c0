// The panel beside a framed picture: the song's title, artist, album and track, its cover,
// and the elapsed and total time with a progress bar, drawn as a text screen of Morvane's
// (8x14 font, text colours, double-line frames) enlarged to the panel's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display/frame_layout.h"
#include "host/display/scanout.h"
#include "pc/machine/types.h"

namespace host {

// What the panel says about a song. Texts are in code page 437.
struct SongDetails {
    std::string name;  // the title as UTF-8, for chapters and file names
    std::string title;
    std::string artist;
    std::string album;
    int track = 0;               // 0: not a track of a disc
    pc::Nanoseconds length = 0;  // 0: unknown
    Picture cover;               // empty: none
};

// What the panel shows at one moment.
struct PanelMoment {
    const SongDetails* song = nullptr;  // null: an empty frame
    pc::Nanoseconds elapsed = 0;
    bool operator==(const PanelMoment&) const = default;
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string clock_text(pc::Nanoseconds time);

class SongPanel {
  public:
    // Draws the panel for `moment` into `boxes` of `frame` (pixels outside them untouched)
    // unless the last draw into that frame already showed the same: the panel changes with
    // the song, the second and a step of the bar. Boxes too small for text stay black.
    void draw(const PanelMoment& moment, const std::vector<Box>& boxes, Picture& frame);

    // Where the last draw put its cells in each box (columns 0: none).
    struct Grid {
        int left = 0, top = 0;  // the first cell's top left pixel in the frame
        int scale = 0;          // each font pixel is scale x scale pixels
        int columns = 0, rows = 0;
    };
    const std::vector<Grid>& grids() const { return drawn_; }

  private:
    // What the frame shows: the song, the second and the bar's filled pixels per box.
    bool same_as_drawn(const PanelMoment& moment, const std::vector<Box>& boxes) const;

    std::vector<Grid> drawn_;
    std::vector<Box> drawn_boxes_;
    const SongDetails* drawn_song_ = nullptr;
    pc::Nanoseconds drawn_second_ = -1;
    std::vector<int> bar_widths_;  // per box, 0: no bar
    std::vector<int> bar_filled_;
    const SongDetails* cover_song_ = nullptr;
    int cover_side_ = 0;
    Picture cover_;  // the song's cover at the size last drawn
    Picture cells_picture_;
    Picture scaled_;
};

}  // namespace host
