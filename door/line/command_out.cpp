// One modem command: send the line, read one answer line back into the channel's answer,
// and send again while the modem answers ERROR, at most four sends in all. Whatever arrived before
// a send is dropped first, so the answer read is the answer to that send and never the late tail of
// an earlier one. A first line equal to the command is its echo (a modem in its factory state
// echoes even the line that turns echo off): the answer is the line after it. A dial's answer may
// be preceded by progress lines (RING: a call coming in as the dial goes out; RINGING: the far end
// ringing): they are read past, all within the one wait for the dial's answer. Nothing is purged
// before the answer is in, so an answer that follows its echo or a ring at once is not thrown away.
#include <cstdarg>
#include <functional>
#include <string_view>

#include "door/line/formatted_text.h"
#include "door/line/modem_answers.h"
#include "door/line/modem_channel.h"

namespace rv {

void ModemChannel::command_out(std::string_view command, bool dial) {
  if (exchange_command(command, dial) != kMaxSends) return;

  run_.log("Modem would not accept command");
  end_run(0, EndReason::modem_refused);  // its way out sends the network log-off
}

void ModemChannel::command_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const FormattedText command = vformatted(format, ap);
  va_end(ap);
  command_out(text_of(command));
}

int ModemChannel::exchange_command(std::string_view command, bool dial,
                                   const std::function<void(std::string_view)>& on_answer) {
  line_.clear_colour();
  if (line_.at_local_keyboard()) return 0;  // a caller at the local keyboard: no modem to talk to

  // The command as a line of at most 199 bytes, kept for resending.
  Text<200> out_command{};
  set_text(out_command, command);
  const std::int64_t wait_ms = dial ? std::int64_t{options_.dial_wait_s} * 1000 : kAnswerWaitMs;
  SerialLine* line = line_.serial_line();
  int error_cycle = 0;
  for (;;) {
    if (line) line->discard_received();
    line_.set_lf_may_follow(false);
    line_.send(text_of(out_command));
    const std::int64_t asked_ms = clock_.now_ms();
    AnswerRead read{asked_ms, wait_ms, false, text_of(out_command)};
    read_modem_answer(read);
    read.command = {};  // only the first line can be the echo
    if (is_echo_of(last_answer(), text_of(out_command))) read_modem_answer(read);
    while (dial && is_progress_answer(last_answer())) read_modem_answer(read);
    const std::string_view answer = last_answer();
    // A progress line that is the answer (not a dial) leaves what follows it to be read.
    if (!is_progress_answer(answer)) line_.purge_input();
    if (on_answer) on_answer(answer);
    if (is_final_answer(answer)) break;
    ++error_cycle;
    if (!answer_has(answer, "ERROR") || error_cycle >= kMaxSends) break;
  }
  return error_cycle;
}

}  // namespace rv
