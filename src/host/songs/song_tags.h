// What an audio file says about its song: title, artist, album, track number and the cover
// it holds, read with TagLib; the file name stands in for a missing title.
#pragma once

#include <string>
#include <vector>

#include "host/disc/file_disc.h"
#include "host/display/song_panel.h"

namespace host {

// The song's details for the panel, in code page 437 (see utf8_to_cp437). The cover is the
// file's own front cover (else its first picture), else cover.jpg, folder.jpg or cover.png
// beside it. Characters the font cannot show are said once on standard error. `length` is
// left to the caller.
SongDetails read_song_details(const std::string& path);

// The details of every track of a disc made of `files` (`disc` made from them): the tags of
// each track's file, the track number and length. A file holding several tracks (a cue
// sheet's) gives its tags to each.
std::vector<SongDetails> read_disc_details(const std::vector<DiscFile>& files,
                                           const pc::AudioDisc& disc);

// The title as a file name: the name without its directory and extension when the file has
// no title tag.
std::string title_from_file_name(const std::string& path);

}  // namespace host
