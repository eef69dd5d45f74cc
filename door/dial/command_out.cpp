// One modem command: send the line in eline, read one answer line back into eline, and
// send again while the modem answers ERROR, at most four sends in all. Whatever arrived
// before a send is dropped first, so the answer read is the answer to that send and never
// the late tail of an earlier one. A dial's answer may be preceded by progress lines (RING:
// a call coming in as the dial goes out; RINGING: the far end ringing): they are read past,
// all within the one time-out of the dial's answer.
#include <functional>
#include <string_view>

#include "door/core/door.h"

namespace rv {

namespace {

constexpr int kMaxSends = 4;

bool has(std::string_view answer, std::string_view word) {
  return answer.find(word) != std::string_view::npos;
}

// RING or RINGING alone on the line.
bool is_progress(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of("\r\n ");
  if (first == std::string_view::npos) return false;
  answer = answer.substr(first, answer.find_last_not_of("\r\n ") + 1 - first);
  return answer == "RING" || answer == "RINGING";
}

bool is_final(std::string_view answer) {
  return has(answer, "OK") || has(answer, "BUSY") || has(answer, "NO DIAL") ||
         has(answer, "CONNECT") || has(answer, "NO CARRIER");
}

}  // namespace

void Door::command_out(bool dial) {
  if (exchange_command(dial) != kMaxSends) return;

  log_text("Modem would not accept command");
  end_run(0, EndReason::modem_refused);  // its way out sends the network log-off
}

int Door::exchange_command(bool dial, const std::function<void(std::string_view)>& on_answer) {
  clear_text(aline);
  if (baud == 0) return 0;  // a caller at the local keyboard: there is no modem to talk to

  // The copy for resending holds any command that fits eline.
  const Text<200> out_command = eline;
  int error_cycle = 0;
  for (;;) {
    eline = out_command;
    if (line) line->discard_received();
    eline_out();
    const std::int64_t asked_ms = p.clock.now_ms();
    string_in();
    while (dial && is_progress(text_of(eline))) string_in(asked_ms);
    const std::string_view answer = text_of(eline);
    if (on_answer) on_answer(answer);
    if (is_final(answer)) break;
    ++error_cycle;
    if (!has(answer, "ERROR") || error_cycle >= kMaxSends) break;
  }
  return error_cycle;
}

}  // namespace rv
