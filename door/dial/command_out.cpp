// One modem command: send the line in scratch_text, read one answer line back into scratch_text,
// and send again while the modem answers ERROR, at most four sends in all. Whatever arrived before
// a send is dropped first, so the answer read is the answer to that send and never the late tail of
// an earlier one. A first line equal to the command is its echo (a modem in its factory state
// echoes even the line that turns echo off): the answer is the line after it. A dial's answer may
// be preceded by progress lines (RING: a call coming in as the dial goes out; RINGING: the far end
// ringing): they are read past, all within the one wait for the dial's answer. Nothing is purged
// before the answer is in, so an answer that follows its echo or a ring at once is not thrown away.
#include <functional>
#include <string_view>

#include "door/core/door.h"
#include "door/dial/modem_answers.h"

namespace rv {

namespace {

constexpr int kMaxSends = 4;

}  // namespace

void Door::command_out(bool dial) {
  if (exchange_command(dial) != kMaxSends) return;

  log_text("Modem would not accept command");
  end_run(0, EndReason::modem_refused);  // its way out sends the network log-off
}

int Door::exchange_command(bool dial, const std::function<void(std::string_view)>& on_answer) {
  clear_text(pending_colour);
  if (caller_.baud == 0) return 0;  // a caller at the local keyboard: there is no modem to talk to

  // The copy for resending holds any command that fits scratch_text.
  const Text<200> out_command = scratch_text;
  const std::int64_t wait_ms = dial ? std::int64_t{options.dial_wait_s} * 1000 : kModemAnswerWaitMs;
  int error_cycle = 0;
  for (;;) {
    scratch_text = out_command;
    if (line) line->discard_received();
    lf_may_follow = false;
    send_scratch_text();
    const std::int64_t asked_ms = platform.clock.now_ms();
    AnswerRead read{asked_ms, wait_ms, false, text_of(out_command)};
    read_modem_answer(read);
    read.command = {};  // only the first line can be the echo
    if (is_echo_of(text_of(scratch_text), text_of(out_command))) read_modem_answer(read);
    while (dial && is_progress_answer(text_of(scratch_text))) read_modem_answer(read);
    const std::string_view answer = text_of(scratch_text);
    // A progress line that is the answer (not a dial) leaves what follows it to be read.
    if (!is_progress_answer(answer)) purge_input();
    if (on_answer) on_answer(answer);
    if (is_final_answer(answer)) break;
    ++error_cycle;
    if (!answer_has(answer, "ERROR") || error_cycle >= kMaxSends) break;
  }
  return error_cycle;
}

}  // namespace rv
