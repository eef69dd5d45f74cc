// Reading the door's command-line options: the history file, the callback limits, the
// carrier's source and the dial's timings.
#include "door/core/door_options.h"

#include <string_view>

namespace rv {

namespace {

constexpr int kMaxLimit = 999;

// "off" or a whole number 0 to 999 (0 is off as well).
std::optional<int> limit_value(std::string_view text) {
  if (text == "off") return 0;
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > kMaxLimit) return std::nullopt;
  return v;
}

// Whole seconds min to kMaxModemWaitS.
std::optional<int> seconds_value(std::string_view text, int min) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > kMaxModemWaitS) return std::nullopt;
  return v;
}

}  // namespace

const char* carrier_source_name(CarrierSource source) {
  switch (source) {
    case CarrierSource::line:
      return "line";
    case CarrierSource::results:
      return "results";
    case CarrierSource::automatic:
      break;
  }
  return "auto";
}

DoorOptions parse_door_options(int argc, const char* const* argv, std::string* problems) {
  DoorOptions o;
  auto problem = [&](std::string text) {
    if (problems) *problems += text + "\n";
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A value is never another option: "--number-limit --account-limit 2" sets the second.
    const bool has_value = i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0;
    if (a == "--history-file") {
      if (has_value && argv[i + 1][0] != '\0') {
        o.history_file = argv[++i];
      } else {
        problem("--history-file needs a path; using " + std::string(kHistoryFileName));
      }
    } else if (a == "--number-limit" || a == "--account-limit") {
      int& limit = a == "--number-limit" ? o.number_limit : o.account_limit;
      std::optional<int> v = has_value ? limit_value(argv[i + 1]) : std::nullopt;
      if (v) {
        limit = *v;
        ++i;
      } else {
        problem(std::string(a) + " takes a count 0 to 999 or off; keeping " +
                std::to_string(limit));
        if (has_value) ++i;
      }
    } else if (a == "--carrier") {
      const std::string_view v = has_value ? std::string_view(argv[i + 1]) : "";
      if (v == "line" || v == "results" || v == "auto") {
        o.carrier = v == "line"      ? CarrierSource::line
                    : v == "results" ? CarrierSource::results
                                     : CarrierSource::automatic;
        ++i;
      } else {
        problem("--carrier takes line, results or auto; keeping " +
                std::string(carrier_source_name(o.carrier)));
        if (has_value) ++i;
      }
    } else if (a == "--dial-pause" || a == "--dial-wait") {
      const bool pause = a == "--dial-pause";
      int& seconds = pause ? o.dial_pause_s : o.dial_wait_s;
      std::optional<int> v = has_value ? seconds_value(argv[i + 1], pause ? 0 : 1) : std::nullopt;
      if (v) {
        seconds = *v;
        ++i;
      } else {
        problem(std::string(a) + " takes seconds " + (pause ? "0" : "1") + " to " +
                std::to_string(kMaxModemWaitS) + "; keeping " + std::to_string(seconds));
        if (has_value) ++i;
      }
    }
  }
  return o;
}

}  // namespace rv
