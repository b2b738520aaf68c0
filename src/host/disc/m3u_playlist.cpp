#include "host/disc/m3u_playlist.h"

#include <cctype>

#include "host/disc/text_lines.h"

namespace host {

namespace {

// Either case of hex digit is accepted; -1 tells percent_decode that the escape is bad.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX escapes of a URL path decoded; a bad escape stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the '%': "a%2" stays as it is, while "a%20b" gives "a b".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

bool parse_m3u_playlist(std::string_view text, const std::string& directory,
                        std::vector<std::string>& files, std::string& error) {
    files.clear();
    int line_number = 0;
    for (const std::string_view line : text_lines(text)) {
        ++line_number;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.substr(0, 7) == "file://") {
            std::string_view path = line.substr(7);
            if (path.substr(0, 9) == "localhost")
                path.remove_prefix(9);
            std::string decoded = percent_decode(path);
            // Only an absolute path is taken, and a decoded %00 is refused because the name would
            // end there when opened.
            if (decoded.empty() || decoded.front() != '/' ||
                decoded.find('\0') != std::string::npos) {
                error = "line " + std::to_string(line_number) + ": \"" + std::string(line) +
                        "\" names no local file";
                files.clear();
                return false;
            }
            files.push_back(std::move(decoded));
            continue;
        }
        const std::size_t scheme = line.find("://");
        if (scheme != std::string_view::npos && scheme > 0 &&
            std::isalpha(static_cast<unsigned char>(line.front()))) {
            error = "line " + std::to_string(line_number) + ": \"" + std::string(line) +
                    "\" is not a local file";
            files.clear();
            return false;
        }
        if (line.find('\0') != std::string_view::npos) {
            // The name would end at the NUL when opened, naming another file.
            error = "line " + std::to_string(line_number) + ": holds a NUL byte";
            files.clear();
            return false;
        }
        files.push_back(resolve_path(directory, std::string(line)));
    }
    // A playlist of only comments and blank lines is refused as well.
    if (files.empty()) {
        error = "no files in the playlist";
        return false;
    }
    return true;
}

}  // namespace host
