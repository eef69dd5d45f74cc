// One option pair through the run's parser, merged onto what a command read before it.
#include "door/check/option_pair.h"

namespace rv {

std::string merge_option_pair(const std::string& option, const std::string& value,
                              DoorOptions& into) {
  const char* argv[] = {"rellavox", option.c_str(), value.c_str()};
  std::string problems;
  // Parsed alone, so a message names the default it keeps, as a run's would.
  const DoorOptions o = parse_door_options(3, argv, &problems);
  if (!problems.empty()) return problems;
  if (o.drop_file) into.drop_file = o.drop_file;
  if (o.user_base) into.user_base = o.user_base;
  if (o.on_validated) into.on_validated = o.on_validated;
  if (option == "--carrier") into.carrier = o.carrier;
  if (option == "--dial-pause") into.dial_pause_s = o.dial_pause_s;
  if (option == "--dial-wait") into.dial_wait_s = o.dial_wait_s;
  return {};
}

}  // namespace rv
