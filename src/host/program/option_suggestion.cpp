#include "host/program/option_suggestion.h"

#include <algorithm>
#include <cctype>

namespace host {
namespace {

std::string lowercase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Optimal string alignment distance: Levenshtein with swaps of neighbouring letters.
std::size_t edit_distance(const std::string& a_text, const std::string& b_text) {
    const std::string a = lowercase(a_text);
    const std::string b = lowercase(b_text);
    const std::size_t columns = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * columns);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& {
        return d[i * columns + j];
    };
    for (std::size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = a[i - 1] == b[j - 1] ? 0 : 1;
            std::size_t best =
                std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min(best, at(i - 2, j - 2) + 1);
            }
            at(i, j) = best;
        }
    }
    return at(a.size(), b.size());
}

std::string nearest_option(const std::string& word, const std::vector<std::string>& known) {
    const std::string lower = lowercase(word);
    std::string nearest;
    std::size_t nearest_distance = 0;
    for (const std::string& name : known) {
        const std::size_t distance = edit_distance(lower, name);
        if (nearest.empty() || distance < nearest_distance) {
            nearest = name;
            nearest_distance = distance;
        }
    }
    // A letter wrong in three at most, and never a whole short word.
    const std::size_t allowed =
        std::max<std::size_t>(1, std::min(lower.size(), std::size_t{9}) / 3);
    if (!nearest.empty() && nearest_distance <= allowed) {
        return nearest;
    }
    // "help-me": a known name with more after a dash (the longest such name).
    std::string extended;
    for (const std::string& name : known) {
        if (starts_with(lower, name + "-") && name.size() > extended.size()) {
            extended = name;
        }
    }
    if (!extended.empty()) {
        return extended;
    }
    // "fullscr": the start of known names, when they all begin with the shortest of them
    // ("rec" is --record, not --record-size; "no-" names none).
    std::string shortest;
    std::vector<std::string> begun;
    for (const std::string& name : known) {
        if (lower.size() >= 3 && starts_with(name, lower)) {
            begun.push_back(name);
            if (shortest.empty() || name.size() < shortest.size()) {
                shortest = name;
            }
        }
    }
    const bool one_meaning = std::all_of(begun.begin(), begun.end(), [&](const std::string& name) {
        return starts_with(name, shortest);
    });
    return one_meaning ? shortest : std::string();
}

}  // namespace host
