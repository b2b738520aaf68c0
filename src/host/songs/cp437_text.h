// Text for Morvane's font: UTF-8 turned into code page 437.
#pragma once

#include <string>

namespace host {

// `utf8` in code page 437. A character the code page lacks is transliterated: the Latin
// letters with marks it lacks as the letter ("Dvořák" shows as "Dvorák"), others through
// glibc's iconv in the program's C locale (typographic quotes and dashes as ASCII ones,
// Cyrillic in Latin letters); one with no likeness shows as '?' and is counted in
// `unshown`. Invalid UTF-8 bytes count too.
std::string utf8_to_cp437(const std::string& utf8, int& unshown);

}  // namespace host
