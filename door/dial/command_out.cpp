// One modem command: send the line in eline, read one answer line back into eline, and
// send again while the modem answers ERROR, at most four sends in all.
#include <string_view>

#include "door/core/door.h"

namespace rv {

namespace {

constexpr int kMaxSends = 4;

bool has(std::string_view answer, std::string_view word) {
  return answer.find(word) != std::string_view::npos;
}

bool is_final(std::string_view answer) {
  return has(answer, "OK") || has(answer, "BUSY") || has(answer, "NO DIAL") ||
         has(answer, "CONNECT") || has(answer, "NO CARRIER");
}

}  // namespace

void Door::command_out() {
  clear_text(aline);
  if (baud == 0) return;  // a caller at the local keyboard: there is no modem to talk to

  // The copy for resending holds any command that fits eline.
  const Text<200> out_command = eline;
  int error_cycle = 0;
  for (;;) {
    eline = out_command;
    eline_out();
    string_in();
    const std::string_view answer = text_of(eline);
    if (is_final(answer)) break;
    ++error_cycle;
    if (!has(answer, "ERROR") || error_cycle >= kMaxSends) break;
  }
  if (error_cycle != kMaxSends) return;

  log_text("Modem would not accept command");
  end_run(0, EndReason::modem_refused);  // its way out sends the network log-off
}

}  // namespace rv
