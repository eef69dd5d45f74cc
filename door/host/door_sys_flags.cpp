/*
 * Converts between a flag word and its letters, either in 26 fixed columns or packed together,
 * with bit n standing for 'A' + n throughout.
 */
#include "door/host/door_sys_flags.h"

namespace rv {

std::optional<std::uint32_t> door_sys_flag_letters(std::string_view line) {
  // "A C" and 23 spaces give 1 + 4 = 5. A line of 26 spaces is valid and gives 0, which is not the
  // same as nothing.
  if (line.size() != kFlagLetters) return std::nullopt;
  std::uint32_t flags = 0;
  for (std::size_t n = 0; n < kFlagLetters; ++n) {
    if (line[n] == static_cast<char>('A' + n))
      flags |= std::uint32_t{1} << n;
    else if (line[n] != ' ')
      return std::nullopt;
  }
  return flags;
}

std::string door_sys_flag_line(std::uint32_t flags) {
  std::string line(kFlagLetters, ' ');
  for (std::size_t n = 0; n < kFlagLetters; ++n)
    if (flags & (std::uint32_t{1} << n)) line[n] = static_cast<char>('A' + n);
  return line;
}

std::string flag_letters(std::uint32_t flags) {
  std::string letters;
  for (std::size_t n = 0; n < kFlagLetters; ++n)
    if (flags & (std::uint32_t{1} << n)) letters += static_cast<char>('A' + n);
  return letters;
}

}  // namespace rv
