// The --on-validated command line, taken apart once and never by a shell: words are
// separated by spaces or tabs; "double" or 'single' quotes group a word's characters
// (spaces included) and are taken off; nothing else is special. Then the placeholders
// {name} {user} {node} {level} {flags} {number} are replaced inside each word by the
// caller's values, which are never taken apart again: a name with spaces, quotes, $(...),
// ; or a line end is one whole argument, or part of one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// The words; nothing (and `why` says so) for an empty line or an unclosed quote.
std::optional<std::vector<std::string>> split_command_words(std::string_view line,
                                                            std::string* why);

struct PlaceholderValues {
  std::string name, user, node, level, flags, number;
};

// Each word with its placeholders replaced; an unknown {word} is left as it is.
std::vector<std::string> with_placeholders(const std::vector<std::string>& words,
                                           const PlaceholderValues& values);

}  // namespace rv
