/*
 * Fills SongDetails for a song file from its tags through TagLib. Title, artist and album are
 * converted to code page 437, with a warning for characters that cannot be shown. The cover comes
 * from an embedded picture, or else from a cover file in the same folder. read_disc_details reads
 * each backing file once and spreads its details over the disc tracks it holds. It then sets each
 * track's number and length from the disc's sector positions.
 */
#include "host/songs/song_tags.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <attachedpictureframe.h>
#include <fileref.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <tag.h>
#include <vorbisfile.h>
#include <xiphcomment.h>

#include "host/songs/cover_image.h"
#include "host/songs/cp437_text.h"

namespace host {
namespace {

constexpr int kFrontCover = 3;  // the picture type of ID3v2, FLAC and Vorbis comments

std::string utf8(const TagLib::String& text) {
    // to8Bit(true) yields UTF-8 rather than Latin-1.
    return text.to8Bit(true);
}

bool decode_bytes(const TagLib::ByteVector& bytes, Picture& out) {
    return decode_cover(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

// Pictures of FLAC files and Vorbis comments: the front cover, else the first that decodes.
bool first_cover(const TagLib::List<TagLib::FLAC::Picture*>& pictures, Picture& out) {
    // A front cover that fails to decode is tried again in the second loop with the rest;
    // decode_cover empties `out` after each failure.
    for (const TagLib::FLAC::Picture* picture : pictures) {
        if (picture->type() == kFrontCover && decode_bytes(picture->data(), out)) {
            return true;
        }
    }
    for (const TagLib::FLAC::Picture* picture : pictures) {
        if (decode_bytes(picture->data(), out)) {
            return true;
        }
    }
    return false;
}

bool id3_cover(TagLib::ID3v2::Tag* tag, Picture& out) {
    if (tag == nullptr) {
        return false;
    }
    // Only APIC frames carry attached pictures. Pass 0 takes front covers, and pass 1 takes any
    // picture that decodes.
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["APIC"];
    for (int pass = 0; pass < 2; ++pass) {
        for (TagLib::ID3v2::Frame* frame : frames) {
            const auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
            if (picture != nullptr &&
                (pass == 1 || picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) &&
                decode_bytes(picture->picture(), out)) {
                return true;
            }
        }
    }
    return false;
}

bool embedded_cover(TagLib::File* file, Picture& out) {
    // dynamic_cast picks the tag layout by the concrete file type; any other type yields no
    // embedded cover.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        return id3_cover(mpeg->ID3v2Tag(), out);
    }
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        // FLAC picture blocks are tried before the pictures inside its Vorbis comment.
        return first_cover(flac->pictureList(), out) ||
               (flac->hasXiphComment() && first_cover(flac->xiphComment()->pictureList(), out));
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        // Checking contains() first means item() is only asked for a key that exists.
        if (mp4->tag() == nullptr || !mp4->tag()->contains("covr")) {
            return false;
        }
        for (const TagLib::MP4::CoverArt& art : mp4->tag()->item("covr").toCoverArtList()) {
            if (decode_bytes(art.data(), out)) {
                return true;
            }
        }
        return false;
    }
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
        return vorbis->tag() != nullptr && first_cover(vorbis->tag()->pictureList(), out);
    }
    if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
        return opus->tag() != nullptr && first_cover(opus->tag()->pictureList(), out);
    }
    return false;
}

std::string shown(const std::string& text, const char* what, const std::string& path) {
    int unshown = 0;
    std::string converted = utf8_to_cp437(text, unshown);
    if (unshown > 0) {
        std::fprintf(stderr,
                     "morvane: %s: %d character%s of the %s cannot be shown in Morvane's font "
                     "(code page 437) and show as ?\n",
                     path.c_str(), unshown, unshown == 1 ? "" : "s", what);
    }
    return converted;
}

}  // namespace

std::string title_from_file_name(const std::string& path) {
    // "/music/01 Song.flac" gives "01 Song".
    return std::filesystem::path(path).stem().string();
}

SongDetails read_song_details(const std::string& path) {
    SongDetails song;
    std::string title, artist, album;
    // false: audio properties are not read, only tags.
    const TagLib::FileRef file(path.c_str(), false);
    if (!file.isNull() && file.tag() != nullptr) {
        const TagLib::Tag* tag = file.tag();
        title = utf8(tag->title());
        artist = utf8(tag->artist());
        album = utf8(tag->album());
        embedded_cover(file.file(), song.cover);
    }
    // An empty title or one of spaces only falls back to the file name.
    if (title.find_first_not_of(' ') == std::string::npos) {
        title = title_from_file_name(path);
    }
    // name keeps the UTF-8 title, while the shown fields are in code page 437.
    song.name = title;
    song.title = shown(title, "title", path);
    song.artist = shown(artist, "artist", path);
    song.album = shown(album, "album", path);
    // The folder is searched only when no embedded picture decoded.
    if (song.cover.rgb.empty()) {
        const std::string cover =
            folder_cover_path(std::filesystem::path(path).parent_path().string());
        // Warns only when a cover file exists but cannot be decoded; a folder without one is
        // silent.
        if (!cover.empty() && !load_cover_file(cover, song.cover)) {
            std::fprintf(stderr, "morvane: %s: not a JPEG or PNG picture this can show\n",
                         cover.c_str());
        }
    }
    return song;
}

std::vector<SongDetails> read_disc_details(const std::vector<DiscFile>& files,
                                           const pc::AudioDisc& disc) {
    std::vector<SongDetails> tracks;
    for (const DiscFile& file : files) {
        const SongDetails details = read_song_details(file.path);
        for (std::size_t i = 0; i < file.track_starts.size(); ++i) {
            // One copy per track the file backs, so tags are read once per file.
            tracks.push_back(details);
        }
    }
    // Fits the list to the disc: surplus entries are dropped, and missing ones get default
    // details.
    tracks.resize(static_cast<std::size_t>(std::max(disc.track_count(), 0)));
    for (int k = 1; k <= disc.track_count(); ++k) {
        SongDetails& track = tracks[static_cast<std::size_t>(k - 1)];
        track.track = k;
        const std::uint32_t end =
            k < disc.track_count() ? disc.track_start(k + 1) : disc.lead_out();
        // The sector difference is widened to 64 bits before scaling by kSecond, so the product
        // does not overflow; the last track ends at the lead-out.
        track.length = static_cast<pc::Nanoseconds>(std::int64_t{end - disc.track_start(k)} *
                                                    pc::kSecond / pc::kCdSectorsPerSecond);
    }
    return tracks;
}

}  // namespace host
