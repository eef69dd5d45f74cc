// The commands of one Hayes command line, after its "AT": "E0V1", "X4DT555-1234",
// "S7=45", "&C1&D2S7?". Syntax only; which commands exist and which values they take is
// the modem's business. D takes the rest of the line as its dial string.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

struct AtCommand {
  char prefix = 0;  // 0, or '&', '\\', '%' for the extended sets
  char letter = 0;  // upper case
  int value = 0;    // the number after the letter, 0 when none was given
  bool has_value = false;
  // S registers: "S7?" reads (query), "S7=45" sets value.
  bool query = false;
  int reg = -1;
  std::string dial;  // D: everything after the D
};

// Numbers longer than this are a syntax error (no command takes more than three digits).
inline constexpr std::size_t kAtMaxDigits = 3;

// nullopt when the text is not a sequence of commands.
std::optional<std::vector<AtCommand>> parse_at_commands(std::string_view text);

}  // namespace rv
