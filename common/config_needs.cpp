// Which of the settings a run needs a configuration still lacks, and the notices naming them.
#include "common/config_needs.h"

namespace rv {

namespace {

bool port_missing(const DoorConfig& c) {
  return c.port < 1 || c.port > 4;
}

// A list of names as "A, B and C".
std::string joined(const std::vector<std::string_view>& names, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? last_joint : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::vector<std::string_view> settings_still_needed(const DoorConfig& c) {
  std::vector<std::string_view> out;
  if (port_missing(c)) out.push_back("COM Port");
  if (text_of(c.init_string).empty()) out.push_back("Initialization String");
  if (text_of(c.hang_string).empty()) out.push_back("Hangup String");
  if (text_of(c.dial_string).empty()) out.push_back("Dialing Prefix");
  if (text_of(c.off_string).empty()) out.push_back("Off Hook String");
  return out;
}

std::string settings_still_needed_notice(const DoorConfig& config) {
  const std::vector<std::string_view> needed = settings_still_needed(config);
  if (needed.empty()) return {};
  return "RELLAVOX.CFG still needs " + joined(needed, " and ") +
         ": set them with rellset (rellavox --check tells more)";
}

std::string new_file_notice(const DoorConfig& c) {
  // Short names, so that all six fit the form's row.
  std::vector<std::string_view> needed;
  if (port_missing(c)) needed.push_back("COM Port");
  if (c.val_sec == 0) needed.push_back("SEC Level");
  if (text_of(c.init_string).empty()) needed.push_back("Init");
  if (text_of(c.hang_string).empty()) needed.push_back("Hangup");
  if (text_of(c.dial_string).empty()) needed.push_back("Dialing");
  if (text_of(c.off_string).empty()) needed.push_back("Off Hook");
  if (needed.empty()) return {};
  return "New file: needs " + joined(needed, ", ");
}

}  // namespace rv
