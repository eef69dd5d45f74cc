// Splitting one Hayes command line into its commands and their values.
#include "sim/hayes_commands.h"

#include <cctype>

namespace rv {

namespace {

// Splits the text after AT into commands, walking one index through it, with read_number() moving
// that index past the digits of values and register numbers. The first thing that doesn't fit
// gives nullopt, so the caller gets the whole line or nothing. "X4DT555-1234" becomes X with value
// 4 and D with dial string "T555-1234".
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads up to kAtMaxDigits digits at text[i]; false on a longer number.
bool read_number(std::string_view text, std::size_t& i, int& value, bool& found) {
  std::size_t start = i;
  value = 0;
  while (i < text.size() && is_digit(text[i])) {
    // Stops at the fourth digit, so a value can't pass 999 or overflow.
    if (i - start >= kAtMaxDigits) return false;
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  found = i > start;
  return true;
}

}  // namespace

std::optional<std::vector<AtCommand>> parse_at_commands(std::string_view text) {
  std::vector<AtCommand> out;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    AtCommand cmd;
    if (c == '&' || c == '\\' || c == '%') {
      cmd.prefix = c;
      if (++i >= text.size()) return std::nullopt;
      c = text[i];
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    cmd.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ++i;
    // With a prefix, as in "&D2", D is an ordinary command with a number.
    if (cmd.prefix == 0 && cmd.letter == 'D') {
      cmd.dial = std::string(text.substr(i));
      out.push_back(std::move(cmd));
      return out;
    }
    if (cmd.prefix == 0 && cmd.letter == 'S') {
      bool found = false;
      // A register number must be followed by '?' or '=', so "S7" alone is a syntax error.
      if (!read_number(text, i, cmd.reg, found) || !found || i >= text.size()) return std::nullopt;
      if (text[i] == '?') {
        cmd.query = true;
        ++i;
      } else if (text[i] == '=') {
        ++i;
        // "S7=" is accepted, with value 0 and has_value false.
        if (!read_number(text, i, cmd.value, cmd.has_value)) return std::nullopt;
      } else {
        return std::nullopt;
      }
      out.push_back(std::move(cmd));
      continue;
    }
    if (!read_number(text, i, cmd.value, cmd.has_value)) return std::nullopt;
    out.push_back(std::move(cmd));
  }
  return out;
}

}  // namespace rv
