/*
 * Turns a comma-separated mouse script into timed pointer events. split cuts the text into fields,
 * and parse_mouse_script walks them as T:X then Y, taking one more field as the action when it
 * holds no colon. parse_coordinate checks each coordinate against the driver's range. The new
 * events are appended to the caller's list and stable-sorted by time, so entries with equal times
 * keep the order they had.
 */
#include "host/program/mouse_script.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "host/program/key_names.h"

namespace host {
namespace {

// Accepts only a whole decimal number from 0 to `limit`. An empty field, trailing text such as
// "12a", a negative number or "640" with limit 639 all give nullopt.
std::optional<int> parse_coordinate(std::string_view text, int limit) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < 0 ||
        value > limit) {
        return std::nullopt;
    }
    return value;
}

// The comma-separated fields of `text`.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = text.find(',', at);
        // With no comma, npos as the count takes the rest of the text, so "a,,b" gives three
        // fields and an empty text gives one empty field.
        fields.push_back(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos) {
            return fields;
        }
        at = comma + 1;
    }
}

}  // namespace

bool parse_mouse_script(std::string_view text, std::vector<ScriptedMouse>& events,
                        std::string& error) {
    const std::vector<std::string_view> fields = split(text);
    std::vector<ScriptedMouse> parsed;
    std::size_t i = 0;
    while (i < fields.size()) {
        const std::string_view first = fields[i];
        const std::size_t colon = first.find(':');
        // The first field needs a colon and a second field must follow for Y, so a lone "1:5"
        // fails here.
        if (colon == std::string_view::npos || i + 1 >= fields.size()) {
            error = "\"" + std::string(first) + "\" is not T:X,Y in mouse script";
            return false;
        }
        const auto time = parse_seconds(first.substr(0, colon));
        const auto x = parse_coordinate(first.substr(colon + 1), 639);
        const auto y = parse_coordinate(fields[i + 1], 199);
        if (!time) {
            error = "bad time \"" + std::string(first.substr(0, colon)) + "\" in mouse script";
            return false;
        }
        if (!x || !y) {
            error = "bad position \"" + std::string(first.substr(colon + 1)) + "," +
                    std::string(fields[i + 1]) + "\" in mouse script (X 0..639, Y 0..199)";
            return false;
        }
        i += 2;
        std::string_view action = "move";
        // A field without a colon is this entry's action; one with a colon starts the next entry,
        // so "1:5,6,2:7,8" is two moves.
        if (i < fields.size() && fields[i].find(':') == std::string_view::npos) {
            action = fields[i++];
        }
        ScriptedMouse event{*time, *x, *y, ScriptedMouse::Action::move};
        if (action == "press" || action == "click") {
            event.action = ScriptedMouse::Action::press;
        } else if (action == "release") {
            event.action = ScriptedMouse::Action::release;
        } else if (action != "move") {
            error = "unknown mouse action \"" + std::string(action) +
                    "\" (use move, press, release or click)";
            return false;
        }
        parsed.push_back(event);
        // A click adds its release kScriptedClickHold later: "1:5,6,click" gives a press at 1 s
        // and a release at 1.05 s.
        if (action == "click") {
            event.time += kScriptedClickHold;
            event.action = ScriptedMouse::Action::release;
            parsed.push_back(event);
        }
    }
    // Nothing reaches `events` until every entry has parsed, so a failure leaves the caller's list
    // as it was.
    events.insert(events.end(), parsed.begin(), parsed.end());
    std::stable_sort(
        events.begin(), events.end(),
        [](const ScriptedMouse& a, const ScriptedMouse& b) { return a.time < b.time; });
    return true;
}

}  // namespace host
