// The number at the start of a line of the sysop's lists: at most its first three
// characters, converted up to the first character that is not a digit ("5-5" is 5, "41"
// is 41, "5551234" is 555).
#pragma once

#include <string_view>

namespace rv {

inline bool starts_with_digit(std::string_view line) {
  return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

inline int leading_value(std::string_view line) {
  int value = 0;
  for (std::size_t i = 0; i < line.size() && i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') break;
    value = value * 10 + (line[i] - '0');
  }
  return value;
}

}  // namespace rv
