/*
 * Parses a cue sheet line by line into a list of files, each holding the INDEX 01 times of its
 * tracks, with mm:ss:ff times turned into frames of 1/75 s. The first word of each line picks the
 * action. FILE opens a new entry, TRACK opens a track that must be AUDIO and numbered above the
 * one before, and INDEX 01 records where that track starts in the current file. State carried from
 * line to line (the last track number, whether a track is open and whether it has its start) lets
 * a track be checked when the next FILE, TRACK or the end of the text closes it. Any failure
 * clears the list and names the line.
 */
#include "host/disc/cue_sheet.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "host/disc/text_lines.h"

namespace host {

namespace {

constexpr std::uint32_t kFramesPerSecond = 75;

// Skips leading whitespace, returns the run of non-space characters after it and moves `rest` past
// that word. An empty or all-space input gives an empty word and leaves `rest` empty.
std::string_view next_word(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && std::isspace(static_cast<unsigned char>(rest[start])))
        ++start;
    std::size_t end = start;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end])))
        ++end;
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

// Keywords and file types are compared upper-cased, so "track" and "TRACK" both match.
std::string upper(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Accepts only a whole string of decimal digits no larger than `max`. "", "12x", "-1" or a value
// too big for 32 bits all give nullopt.
std::optional<std::uint32_t> number(std::string_view text, std::uint32_t max) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

// mm:ss:ff (minutes may run past 99) as frames of 1/75 s.
std::optional<std::uint32_t> cue_time(std::string_view text) {
    const std::size_t first = text.find(':');
    // With no first colon, `second` stays npos and the time is refused.
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto minutes = number(text.substr(0, first), 9999);
    const auto seconds = number(text.substr(first + 1, second - first - 1), 59);
    // The text after the second colon must be all digits, so a third field such as "1:02:03:04"
    // fails here.
    const auto frames = number(text.substr(second + 1), kFramesPerSecond - 1);
    if (!minutes || !seconds || !frames)
        return std::nullopt;
    // For example, "03:25:10" gives (3 * 60 + 25) * 75 + 10 = 15385. The 9999-minute cap keeps the
    // result well inside 32 bits.
    return (*minutes * 60 + *seconds) * kFramesPerSecond + *frames;
}

// FILE "name" TYPE, or FILE name TYPE with the type as the last word.
bool file_line(std::string_view rest, std::string& name, std::string& type) {
    // A quoted name may hold spaces. Unquoted, the last word is the type, so `FILE my song.wav
    // WAVE` gives "my song.wav" and "WAVE"; a single word is the name with no type.
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos)
            return false;
        name = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        type = upper(next_word(rest));
    } else {
        const std::size_t space = rest.find_last_of(" \t");
        if (space == std::string_view::npos) {
            name = std::string(rest);
            type.clear();
        } else {
            name = std::string(rest.substr(0, space));
            while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
                name.pop_back();
            type = upper(rest.substr(space + 1));
        }
    }
    // An empty name, as in `FILE ""`, is refused.
    return !name.empty();
}

}  // namespace

bool parse_cue_sheet(std::string_view text, const std::string& directory,
                     std::vector<CueFile>& files, std::string& error) {
    files.clear();
    int last_track = 0;
    bool in_track = false;
    bool track_has_start = false;
    int line_number = 0;
    // Clearing the list means a caller never keeps half a sheet. It returns false so that `return
    // fail(...)` ends the parse.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_number) + ": " + why;
        files.clear();
        return false;
    };
    // Runs before each FILE and TRACK and at the end, so every track is checked once for its INDEX
    // 01.
    auto close_track = [&]() {
        if (in_track && !track_has_start)
            return fail("track " + std::to_string(last_track) + " has no INDEX 01");
        return true;
    };
    for (const std::string_view line : text_lines(text)) {
        ++line_number;
        std::string_view rest = line;
        const std::string keyword = upper(next_word(rest));
        if (keyword == "FILE") {
            if (!close_track())
                return false;
            // Otherwise the previous file would reach the disc with no track in it.
            if (!files.empty() && files.back().track_starts.empty())
                return fail("FILE without a TRACK before it");
            std::string name, type;
            if (!file_line(rest, name, type))
                return fail("FILE needs a file name");
            // The name would end at the NUL when opened, naming another file.
            if (name.find('\0') != std::string::npos)
                return fail("holds a NUL byte");
            CueFile file;
            file.path = resolve_path(directory, name);
            // Any other type, WAVE or MP3 among them, leaves both flags false.
            file.raw = type == "BINARY" || type == "MOTOROLA";
            file.big_endian = type == "MOTOROLA";
            files.push_back(std::move(file));
            // A new FILE ends the open track, so an INDEX that follows needs a new TRACK first.
            in_track = false;
        } else if (keyword == "TRACK") {
            if (!close_track())
                return false;
            if (files.empty())
                return fail("TRACK before any FILE");
            const auto track = number(next_word(rest), 99);
            if (!track || *track == 0)
                return fail("bad track number");
            // Numbers must rise strictly: a repeat is refused, but a gap such as 1 then 3 is
            // allowed.
            if (static_cast<int>(*track) <= last_track)
                return fail("track " + std::to_string(*track) + " does not follow track " +
                            std::to_string(last_track));
            if (upper(next_word(rest)) != "AUDIO")
                return fail("track " + std::to_string(*track) + " is not an audio track");
            last_track = static_cast<int>(*track);
            in_track = true;
            track_has_start = false;
        } else if (keyword == "INDEX") {
            if (!in_track)
                return fail("INDEX outside a TRACK");
            const auto index = number(next_word(rest), 99);
            const auto time = cue_time(next_word(rest));
            if (!index || !time)
                return fail("bad INDEX line");
            // INDEX 00 and the other indices are checked for form, then ignored.
            if (*index != 1)
                continue;  // only INDEX 01 starts the track
            if (track_has_start)
                return fail("second INDEX 01 in track " + std::to_string(last_track));
            // Starts are compared only within this file's list, because each file's times count
            // from that file's own start.
            std::vector<std::uint32_t>& starts = files.back().track_starts;
            if (!starts.empty() && *time <= starts.back())
                return fail("track " + std::to_string(last_track) +
                            " does not start after the track before it");
            starts.push_back(*time);
            track_has_start = true;
        }
        // REM, TITLE, PERFORMER, FLAGS, PREGAP, ... say nothing about where audio lies.
    }
    if (!close_track())
        return false;
    if (files.empty() || last_track == 0) {
        // The end of the text has no line of its own, so the message names the line after the
        // last.
        ++line_number;
        return fail("no tracks in the cue sheet");
    }
    // Catches a last FILE that had no TRACK after it.
    if (files.back().track_starts.empty())
        return fail("FILE without a TRACK at the end");
    return true;
}

}  // namespace host
