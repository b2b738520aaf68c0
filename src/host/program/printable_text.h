// Text from the command line or a file name as it may be shown on a terminal: control
// characters, escape sequences and bytes that are not UTF-8 cannot reach it.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `text` with each control character (C0, DEL, and C1 as UTF-8) and each byte outside
// valid UTF-8 written as an escape: \n, \r, \t, else \xHH (ESC is \x1b). Backslashes are
// kept as they are; printable UTF-8 passes unchanged.
std::string printable(std::string_view text);

}  // namespace host
