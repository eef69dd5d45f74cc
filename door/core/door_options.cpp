// Reading the door's command-line options: the history file and the callback limits.
#include "door/core/door_options.h"

#include <string_view>

namespace rv {

namespace {

constexpr int kMaxLimit = 999;

// "off" or a whole number 0 to 999 (0 is off as well).
std::optional<int> limit_value(std::string_view text) {
  if (text == "off") return 0;
  // Refused before the loop, so v stays within three digits and cannot overflow; "0005" fails on
  // length although its number is small.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > kMaxLimit) return std::nullopt;
  return v;
}

}  // namespace

// Goes through argv once, left to right, so a repeated option's later usable value replaces the
// earlier one.
DoorOptions parse_door_options(int argc, const char* const* argv, std::string* problems) {
  DoorOptions o;
  auto problem = [&](std::string text) {
    if (problems) *problems += text + "\n";
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A value is never another option: "--number-limit --account-limit 2" sets the second.
    const bool has_value = i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0;
    if (a == "-D" || a == "--drop-file") {
      // Tests argv directly, not has_value, so a path beginning with "--" is taken too. An empty
      // argument is not consumed; the next turn matches it to no option.
      if (i + 1 < argc && argv[i + 1][0] != '\0') {
        o.drop_file = argv[++i];
      } else {
        problem(std::string(a) +
                " needs the drop file or its folder; looking in the node directory");
      }
    } else if (a == "--history-file") {
      if (has_value && argv[i + 1][0] != '\0') {
        o.history_file = argv[++i];
      } else {
        problem("--history-file needs a path; using " + std::string(kHistoryFileName));
      }
    } else if (a == "--number-limit" || a == "--account-limit") {
      // Bound by reference, so a refused value leaves the limit as it was and the message below
      // can show it.
      int& limit = a == "--number-limit" ? o.number_limit : o.account_limit;
      std::optional<int> v = has_value ? limit_value(argv[i + 1]) : std::nullopt;
      if (v) {
        limit = *v;
        ++i;
      } else {
        problem(std::string(a) + " takes a count 0 to 999 or off; keeping " +
                std::to_string(limit));
        // Steps over a refused value such as "abc"; a following "--" option is left for the next
        // turn.
        if (has_value) ++i;
      }
    }
  }
  return o;
}

}  // namespace rv
