// The known option nearest to a misspelt one, for "did you mean --headless?".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`, letters
// compared without regard to case.
std::size_t edit_distance(const std::string& a, const std::string& b);

// The name in `known` that `word` most likely meant: one a few edits away (about a letter
// in three), or one that `word` abbreviates or extends with a dash ("help-me" -> "help").
// Empty when none is close.
std::string nearest_option(const std::string& word, const std::vector<std::string>& known);

}  // namespace host
