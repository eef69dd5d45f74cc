/*
 * Fills the command's words with the upgrade's values, runs it, and reduces the outcome to an
 * error text that is empty on success.
 */
#include "door/host/command_write_back.h"

#include "door/host/command_words.h"
#include "door/host/door_sys_flags.h"

namespace rv {

std::string CommandWriteBack::write(const Upgrade& u) {
  PlaceholderValues values;
  values.name = u.name;
  // A user or node number of 0 is passed as empty text, while a level of 0 goes out as "0".
  values.user = u.user_number ? std::to_string(u.user_number) : "";
  values.node = u.node ? std::to_string(u.node) : "";
  values.level = std::to_string(u.level);
  values.flags = flag_letters(flags_word(u.flags));
  values.number = u.number;
  const std::vector<std::string> argv = with_placeholders(words_, values);
  const CommandOutcome o = runner_.run(argv, clock_, kValidatedCommandLimitMs);
  outcome_ = "--on-validated " + argv[0] + " " + outcome_text(o, kValidatedCommandLimitMs);
  if (o.started && o.exited && o.exit_status == 0) return {};
  return "the --on-validated command " + outcome_text(o, kValidatedCommandLimitMs);
}

}  // namespace rv
