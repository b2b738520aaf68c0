#include "host/songs/cp437_text.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <unordered_map>

#include "data/font_8x14.h"

namespace host {
namespace {

// The code page's own characters, by code point (00h and the control range's symbols
// included, as the font draws them).
const std::unordered_map<char32_t, std::uint8_t>& code_page() {
    static const std::unordered_map<char32_t, std::uint8_t> table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        for (int i = 255; i >= 1; --i) {
            map[cp437_unicode[i]] = static_cast<std::uint8_t>(i);
        }
        for (char32_t c = 0x20; c < 0x7F; ++c) {
            map[c] = static_cast<std::uint8_t>(c);
        }
        return map;
    }();
    return table;
}

// Decodes one UTF-8 sequence at `at`; false (with `at` past one byte) when it is invalid.
bool next_code_point(const std::string& text, std::size_t& at, char32_t& c, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xE  ? 3
             : (lead >> 3) == 0x1E ? 4
                                   : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return false;
    }
    c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if ((byte & 0xC0) != 0x80) {
            ++at;
            return false;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    at += length;
    return true;
}

// The letters of Latin Extended-A (U+0100 to U+017F) without their marks: the page holds
// few of them, and iconv's likeness of them depends on the locale.
constexpr char kLatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRr"
    "SsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof kLatinExtendedA == 0x80 + 1);

class Transliterator {
  public:
    Transliterator() : handle_(iconv_open("IBM437//TRANSLIT", "UTF-8")) {}
    ~Transliterator() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(handle_);
        }
    }
    Transliterator(const Transliterator&) = delete;
    Transliterator& operator=(const Transliterator&) = delete;

    // The code page's likeness of one UTF-8 character; empty when there is none.
    std::string convert(const char* utf8, std::size_t length) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            return {};
        }
        std::array<char, 16> out{};
        char* in = const_cast<char*>(utf8);
        char* to = out.data();
        std::size_t in_left = length, out_left = out.size();
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        const std::size_t result = iconv(handle_, &in, &in_left, &to, &out_left);
        const std::string text(out.data(), out.size() - out_left);
        if (result == static_cast<std::size_t>(-1) || text.empty() ||
            text.find('?') != std::string::npos) {
            return {};
        }
        return text;
    }

  private:
    iconv_t handle_;
};

}  // namespace

std::string utf8_to_cp437(const std::string& utf8, int& unshown) {
    unshown = 0;
    std::string out;
    Transliterator transliterator;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        char32_t c = 0;
        std::size_t length = 0;
        if (!next_code_point(utf8, at, c, length)) {
            out += '?';
            ++unshown;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            out += ' ';  // control characters of a tag (tabs, line breaks) are spaces
            continue;
        }
        const auto& table = code_page();
        if (const auto found = table.find(c); found != table.end()) {
            out += static_cast<char>(found->second);
            continue;
        }
        if (c >= 0x100 && c < 0x180) {
            out += kLatinExtendedA[c - 0x100];
            continue;
        }
        const std::string likeness = transliterator.convert(utf8.data() + start, length);
        if (likeness.empty()) {
            out += '?';
            ++unshown;
        } else {
            out += likeness;
        }
    }
    return out;
}

}  // namespace host
