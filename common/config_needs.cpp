// Which of the settings a run needs a configuration still lacks, and the notice naming them.
#include "common/config_needs.h"

namespace rv {

std::vector<std::string_view> settings_still_needed(const DoorConfig& c) {
  std::vector<std::string_view> out;
  if (c.port < 1 || c.port > 4) out.push_back("COM Port");
  if (text_of(c.init_string).empty()) out.push_back("Initialization String");
  if (text_of(c.hang_string).empty()) out.push_back("Hangup String");
  if (text_of(c.dial_string).empty()) out.push_back("Dialing Prefix");
  if (text_of(c.off_string).empty()) out.push_back("Off Hook String");
  return out;
}

std::string settings_still_needed_notice(const DoorConfig& config) {
  const std::vector<std::string_view> needed = settings_still_needed(config);
  if (needed.empty()) return {};
  std::string text = "RELLAVOX.CFG still needs ";
  for (std::size_t i = 0; i < needed.size(); ++i) {
    if (i > 0) text += i + 1 == needed.size() ? " and " : ", ";
    text += needed[i];
  }
  return text + ": set them with rellset (rellavox --check tells more)";
}

}  // namespace rv
