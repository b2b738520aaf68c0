/*
 * Draws a now-playing panel into rectangles of an RGB frame. For each box it builds a grid of
 * character cells holding a frame, heading, fitted title, artist, album, time and bar track. It
 * renders the cells with the 8x14 text font, enlarges them by a whole scale, centres them, then
 * pastes the cover and paints the bar's filled pixels on top. SongPanel remembers the song, whole
 * second, boxes and each bar's filled width it last drew, and returns without touching the frame
 * while none of these change. With exactly two boxes, the first carries the title block and the
 * second the time, bar and cover; with any other count, each box carries everything.
 */
#include "host/display/song_panel.h"

#include <algorithm>

#include "host/display/cover_scaler.h"
#include "host/display/text_cells.h"

namespace host {
namespace {

// Text attributes, as Morvane's own screens use them.
constexpr std::uint8_t kFrameColour = 0x09;       // light blue
constexpr std::uint8_t kHeadingColour = 0x0B;     // light cyan
constexpr std::uint8_t kTitleColour = 0x0F;       // white
constexpr std::uint8_t kArtistColour = 0x0B;      // light cyan
constexpr std::uint8_t kAlbumColour = 0x07;       // grey
constexpr std::uint8_t kTimeColour = 0x0E;        // yellow
constexpr std::uint8_t kBarColour = 0x08;         // dark grey shade under the bar
constexpr Rgb kBarFill = kBiosTextColours[0x0A];  // light green

// Code page 437 characters of the frames and the bar.
constexpr std::uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC,
                       kHorizontal = 0xCD, kVertical = 0xBA, kLightShade = 0xB0, kMiddleDot = 0xFA;

// The panel's cells: the fewest columns a side panel keeps, and rows a panel needs.
constexpr int kWantedColumns = 30;
constexpr int kWantedRows = 7;
// Caps the enlargement: a box more than 4 times the wanted size still uses 4x cells and gets more
// columns and rows instead.
constexpr int kLargestScale = 4;

// Text memory in the VGA's layout for draw_text_cells: a character byte then an attribute byte per
// cell, row after row. New cells are character 0 on attribute 07h.
class CellGrid {
  public:
    CellGrid(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns) * rows * 2, 0) {
        for (std::size_t i = 1; i < cells_.size(); i += 2) {
            cells_[i] = 0x07;
        }
    }
    void put(int column, int row, std::uint8_t character, std::uint8_t attribute) {
        // Writes outside the grid are dropped, so long text and bar rows need no bounds checks by
        // callers.
        if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
            return;
        }
        const std::size_t at = (static_cast<std::size_t>(row) * columns_ + column) * 2;
        cells_[at] = character;
        cells_[at + 1] = attribute;
    }
    void write(int column, int row, const std::string& text, std::uint8_t attribute) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            put(column + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attribute);
        }
    }
    // Double-line border around the whole grid. The heading goes on the top line from column 2,
    // padded by a space on each side, and is left out unless it plus 6 cells fits, so "Now
    // Playing" needs at least 17 columns.
    void frame(const std::string& heading) {
        for (int column = 1; column + 1 < columns_; ++column) {
            put(column, 0, kHorizontal, kFrameColour);
            put(column, rows_ - 1, kHorizontal, kFrameColour);
        }
        for (int row = 1; row + 1 < rows_; ++row) {
            put(0, row, kVertical, kFrameColour);
            put(columns_ - 1, row, kVertical, kFrameColour);
        }
        put(0, 0, kTopLeft, kFrameColour);
        put(columns_ - 1, 0, kTopRight, kFrameColour);
        put(0, rows_ - 1, kBottomLeft, kFrameColour);
        put(columns_ - 1, rows_ - 1, kBottomRight, kFrameColour);
        if (!heading.empty() && static_cast<int>(heading.size()) + 6 <= columns_) {
            write(2, 0, " " + heading + " ", kHeadingColour);
        }
    }
    std::vector<std::uint8_t>& cells() { return cells_; }

  private:
    int columns_, rows_;
    std::vector<std::uint8_t> cells_;
};

// `text` in lines of at most `columns`, broken at spaces where it can be, at most
// `max_lines`; what does not fit ends the last line with "...".
std::vector<std::string> fit_lines(const std::string& text, int columns, int max_lines) {
    std::vector<std::string> lines;
    if (columns <= 0) {
        return lines;
    }
    const auto width = static_cast<std::size_t>(columns);
    std::size_t at = 0;
    // Each pass skips the spaces before a line. It then takes the whole rest when it fits, or else
    // breaks at the last space at most `columns` characters on; a word longer than a line is cut
    // at exactly `columns`.
    while (at < text.size() && static_cast<int>(lines.size()) < max_lines) {
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        if (text.size() - at <= width) {
            lines.push_back(text.substr(at));
            at = text.size();
            break;
        }
        std::size_t end = text.rfind(' ', at + width);
        if (end == std::string::npos || end <= at) {
            end = at + width;
        }
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    // Text still left after max_lines marks the last line: it keeps at most columns - 3 characters
    // plus "...", cut to columns. Example: "abc def ghi" at 5 columns and 1 line gives "abc", then
    // "ab..."; at 2 columns, "abc def" gives "..". A text of only spaces gives one empty line.
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    if (at < text.size() && !lines.empty()) {
        std::string& last = lines.back();
        last = last.substr(0, std::min(last.size(), width > 3 ? width - 3 : 0)) + "...";
        last.resize(std::min(last.size(), width));
    }
    return lines;
}

struct TextLine {
    std::string text;
    std::uint8_t attribute;
};

}  // namespace

std::string clock_text(pc::Nanoseconds time) {
    // Negative times show as 0:00 and fractions of a second are dropped. Example: 3725 s gives
    // "1:02:05", and 65 s gives "1:05".
    const auto seconds = static_cast<long long>(std::max<pc::Nanoseconds>(time, 0) / pc::kSecond);
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}

namespace {

// Pixels of a `width`-pixel bar filled at `elapsed`, clamped to 0..width; an unknown length (0)
// fills none. Example: 30 s of a 120 s song on a 336-pixel bar fills 84.
int bar_fill(pc::Nanoseconds elapsed, pc::Nanoseconds length, int width) {
    if (length <= 0) {
        return 0;
    }
    return static_cast<int>(std::clamp<pc::Nanoseconds>(elapsed, 0, length) * width / length);
}

}  // namespace

bool SongPanel::same_as_drawn(const PanelMoment& moment, const std::vector<Box>& boxes) const {
    // Same song object, same whole second and same boxes are not enough. A bar wider in pixels
    // than the song is long in seconds steps more than once a second, so each box's filled count
    // is recomputed and compared too.
    if (moment.song != drawn_song_ || moment.elapsed / pc::kSecond != drawn_second_ ||
        boxes != drawn_boxes_) {
        return false;
    }
    for (std::size_t i = 0; i < bar_widths_.size(); ++i) {
        if (bar_fill(moment.elapsed, moment.song->length, bar_widths_[i]) != bar_filled_[i]) {
            return false;
        }
    }
    return true;
}

void SongPanel::draw(const PanelMoment& moment, const std::vector<Box>& boxes, Picture& frame) {
    // No song: the boxes passed now are blacked out once, if a song was drawn before. Later calls
    // with no song leave the frame alone, and grids() then reports no cells.
    if (moment.song == nullptr) {
        if (drawn_song_ != nullptr) {
            for (const Box& box : boxes) {
                for (int y = box.y; y < box.y + box.height; ++y) {
                    std::fill_n(&frame.rgb[(static_cast<std::size_t>(y) * frame.width + box.x) * 3],
                                static_cast<std::size_t>(box.width) * 3, std::uint8_t{0});
                }
            }
            drawn_song_ = nullptr;
        }
        drawn_.assign(boxes.size(), Grid{});
        return;
    }
    // Nothing changed: the frame keeps its pixels and grids() keeps the last draw's placement.
    if (same_as_drawn(moment, boxes)) {
        return;
    }
    // State is recorded before drawing. The bar arrays start at 0, so skipped boxes and boxes
    // without a bar always compare equal in same_as_drawn.
    drawn_song_ = moment.song;
    drawn_second_ = moment.elapsed / pc::kSecond;
    drawn_boxes_ = boxes;
    drawn_.assign(boxes.size(), Grid{});
    bar_widths_.assign(boxes.size(), 0);
    bar_filled_.assign(boxes.size(), 0);
    const SongDetails& song = *moment.song;
    const bool split = boxes.size() == 2;
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        const Box& box = boxes[index];
        // Largest whole scale at which 30 columns and 7 rows fit, capped at 4. Example: a 640x400
        // box gives min(4, 2, 4) = 2, so cells are 16x28 pixels, with 40 columns, 14 rows and 36
        // inner columns (frame and margin take two cells each side).
        const int scale = std::min({kLargestScale, box.width / (kCellWidth * kWantedColumns),
                                    box.height / (kCellHeight * kWantedRows)});
        // Too small even at scale 1: nothing is written into the box, and its grid keeps 0
        // columns.
        if (scale < 1) {
            continue;
        }
        const int columns = box.width / (kCellWidth * scale);
        const int rows = box.height / (kCellHeight * scale);
        const int inner_columns = columns - 4;
        const int cell_width = kCellWidth * scale, cell_height = kCellHeight * scale;
        const bool shows_title = !split || index == 0;
        const bool shows_time = !split || index == 1;
        // The cover goes in the box that shows the time (the lower one of a vertical video).
        const bool shows_cover = shows_time && !song.cover.rgb.empty();
        const bool portrait = box.height > box.width;

        std::vector<TextLine> lines;
        if (shows_title) {
            for (const std::string& line : fit_lines(song.title, inner_columns, 2)) {
                lines.push_back({line, kTitleColour});
            }
            for (const std::string& line : fit_lines(song.artist, inner_columns, 1)) {
                lines.push_back({line, kArtistColour});
            }
            std::string album = song.album;
            if (song.track > 0) {
                const char dot[] = {' ', static_cast<char>(kMiddleDot), ' ', '\0'};
                // Example: track 3 of album "X" reads "Track 3", a spaced middle dot, then "X";
                // with no album it is just "Track 3". The dot array is a C string, so it can be
                // added to a std::string.
                album = "Track " + std::to_string(song.track) + (album.empty() ? "" : dot + album);
            }
            for (const std::string& line : fit_lines(album, inner_columns, 1)) {
                lines.push_back({line, kAlbumColour});
            }
        }
        const bool bar = shows_time && song.length > 0;
        if (shows_time) {
            // A blank line parts the time from the title block when both are in this box.
            if (!lines.empty()) {
                lines.push_back({"", kAlbumColour});
            }
            std::string time = clock_text(moment.elapsed);
            if (song.length > 0) {
                time += " / " + clock_text(song.length);
            }
            lines.push_back({time, kTimeColour});
        }
        const int text_rows = static_cast<int>(lines.size()) + (bar ? 1 : 0);

        // The cover: above the text in a tall box, left of it in a wide one.
        int cover_side = 0, cover_rows = 0, text_column = 2;
        // Tall box: cover_rows are the rows not taken by the text and four more, and the side is
        // the smaller of that height and the inner width. Wide box: the side is the grid height
        // less three cells, at most a third of the box width, and the text starts one cell after
        // the cover. Example: 14 rows of 28 pixels in a 640-wide box give 308, capped to 213, so
        // text_column is 2 + 14 + 1 = 17.
        if (shows_cover) {
            if (portrait) {
                cover_rows = rows - 4 - text_rows;
                cover_side = std::min(inner_columns * cell_width, cover_rows * cell_height);
            } else {
                cover_side = (rows - 2) * cell_height - cell_height;
                cover_side = std::min(cover_side, box.width / 3);
                text_column = 2 + (cover_side + cell_width - 1) / cell_width + 1;
            }
            // A cover under four cell heights is dropped, and the text goes back to column 2.
            if (cover_side < 4 * cell_height) {
                cover_side = cover_rows = 0;
                text_column = 2;
            }
        }
        // Two columns on the right are kept for margin and frame; with text_column 17, 40 columns
        // leave 21.
        const int text_columns = columns - text_column - 2;
        const int block_rows = text_rows + (portrait && cover_side > 0 ? cover_rows + 1 : 0);
        // The block (in a tall box, the cover rows and a gap row above the text) is centred
        // vertically, but never above row 1, so the top frame line stays.
        const int first_row = std::max(1, (rows - block_rows) / 2);

        CellGrid grid(columns, rows);
        grid.frame(shows_title ? "Now Playing" : "");
        int row = first_row + (portrait && cover_side > 0 ? cover_rows + 1 : 0);
        for (const TextLine& line : lines) {
            // Each line is cut to the text width; a negative width writes nothing.
            grid.write(text_column, row++, line.text.substr(0, std::max(0, text_columns)),
                       line.attribute);
        }
        const int bar_row = row;
        if (bar) {
            // The bar's track: light-shade cells across the text width, which the fill later
            // covers from the left.
            for (int column = 0; column < text_columns; ++column) {
                grid.put(text_column + column, bar_row, kLightShade, kBarColour);
            }
        }

        // The cells at 8x14, enlarged into the box, centred.
        RgbTarget target(cells_picture_);
        // Drawn at 8x14 per cell, then enlarged by exactly `scale`. scaled_ is therefore columns *
        // cell_width wide, never wider than the box, and the leftover pixels split into margins.
        target.resize(columns * kCellWidth, rows * kCellHeight);
        draw_text_cells(grid.cells().data(), columns, rows, kBiosTextColours, CellMarks{}, target);
        stretch_picture(cells_picture_, columns * cell_width, rows * cell_height, scaled_);
        const int left = box.x + (box.width - scaled_.width) / 2;
        const int top = box.y + (box.height - scaled_.height) / 2;
        // Each box row is blacked first, so the margins around the centred grid are cleared before
        // the grid's row is copied over.
        for (int y = box.y; y < box.y + box.height; ++y) {
            std::uint8_t* out = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + box.x) * 3];
            std::fill_n(out, static_cast<std::size_t>(box.width) * 3, std::uint8_t{0});
            if (y >= top && y < top + scaled_.height) {
                const std::uint8_t* in =
                    &scaled_.rgb[static_cast<std::size_t>(y - top) * scaled_.width * 3];
                std::copy_n(in, static_cast<std::size_t>(scaled_.width) * 3,
                            &frame.rgb[(static_cast<std::size_t>(y) * frame.width + left) * 3]);
            }
        }
        if (cover_side > 0) {
            // The cover's square starts at column 2 and first_row. A tall box centres it across
            // the grid's width; a wide one centres it down the grid's height.
            Box cover_box{left + 2 * cell_width, top + first_row * cell_height, cover_side,
                          cover_side};
            if (portrait) {
                cover_box.x = left + (columns * cell_width - cover_side) / 2;
            } else {
                cover_box.y = top + (rows * cell_height - cover_side) / 2;
            }
            // The rescaled cover is cached on the song's address and the side, so it is not scaled
            // again each second.
            if (cover_song_ != &song || cover_side_ != cover_side) {
                scale_cover(song.cover, cover_side, cover_side, cover_);
                cover_song_ = &song;
                cover_side_ = cover_side;
            }
            // A cover that scale_cover returns smaller than the square is centred inside it.
            const int cover_left = cover_box.x + (cover_side - cover_.width) / 2;
            const int cover_top = cover_box.y + (cover_side - cover_.height) / 2;
            for (int y = 0; y < cover_.height; ++y) {
                std::copy_n(
                    &cover_.rgb[static_cast<std::size_t>(y) * cover_.width * 3],
                    static_cast<std::size_t>(cover_.width) * 3,
                    &frame
                         .rgb[(static_cast<std::size_t>(cover_top + y) * frame.width + cover_left) *
                              3]);
            }
        }
        if (bar) {
            // The fill spans the text columns in pixels and is inset 2*scale rows from the cell's
            // top and bottom. At scale 2, a 28-row cell gets 20 filled rows starting 4 pixels
            // down. The width and filled count are stored for same_as_drawn.
            const int bar_width = text_columns * cell_width;
            const int filled = bar_fill(moment.elapsed, song.length, bar_width);
            bar_widths_[index] = bar_width;
            bar_filled_[index] = filled;
            const int bar_left = left + text_column * cell_width;
            const int bar_top = top + bar_row * cell_height + 2 * scale;
            for (int y = bar_top; y < bar_top + cell_height - 4 * scale; ++y) {
                std::uint8_t* out =
                    &frame.rgb[(static_cast<std::size_t>(y) * frame.width + bar_left) * 3];
                for (int x = 0; x < filled; ++x) {
                    *out++ = kBarFill.r;
                    *out++ = kBarFill.g;
                    *out++ = kBarFill.b;
                }
            }
        }
        // Kept for grids(): the grid's top-left pixel, its scale and its size in cells for this
        // box.
        drawn_[index] = {left, top, scale, columns, rows};
    }
}

}  // namespace host
