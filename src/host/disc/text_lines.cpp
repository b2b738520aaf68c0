/*
 * Splits text into trimmed lines that are views into the caller's text, so the text must outlive
 * them. Joins relative names onto a directory.
 */
#include "host/disc/text_lines.h"

namespace host {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

}  // namespace

std::vector<std::string_view> text_lines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        // The break is dropped after its line is taken, and CRLF counts as one break. So "a\n\nb"
        // gives "a", "" and "b", and a final break adds no empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        if (text.substr(0, 2) == "\r\n")
            text.remove_prefix(2);
        else if (!text.empty())
            text.remove_prefix(1);
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && is_blank(line.back()))
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string resolve_path(const std::string& directory, std::string name) {
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    // A name that is empty or absolute, or an empty directory, leaves the name as given, with its
    // slashes converted.
    if (name.empty() || name.front() == '/' || directory.empty())
        return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace host
