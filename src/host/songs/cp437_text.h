// Text for Morvane's font: UTF-8 turned into code page 437.
#pragma once

#include <string>

namespace host {

// `utf8` in code page 437. A character the code page lacks is transliterated (glibc's
// iconv: "Dvořák" shows as "Dvorák", typographic quotes and dashes as ASCII ones); one with
// no likeness there shows as '?' and is counted in `unshown`. Invalid UTF-8 bytes count too.
std::string utf8_to_cp437(const std::string& utf8, int& unshown);

}  // namespace host
