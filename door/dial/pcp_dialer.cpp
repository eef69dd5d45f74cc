// The callback through the outdial network: the BBS's modem dials the network's local
// indial, logs in, connects to the outdial modem of the caller's city, which dials the
// caller's seven-digit number. From the outdial connection on, the call has 65 seconds.
#include <string_view>

#include "common/secret_mask.h"
#include "door/caller/dial_number.h"
#include "door/core/door.h"

namespace rv {

namespace {

constexpr int kMaxExtraRingLines = 3;

// The whole reply or answer is searched, past any NUL byte in it.
bool has(std::string_view reply, std::string_view word) {
  return reply.find(word) != std::string_view::npos;
}

bool has(const Text<200>& scratch_text, std::string_view word) {
  return has(text_of(scratch_text), word);
}

}  // namespace

void Door::pcp_dialer() {
  const auto n = static_cast<std::size_t>(verdicts_.chosen_number);
  platform.clock.sleep_s(3);
  clear_text(pending_colour);
  command_text("%s\r\n", str(config.hang_string).c_str());
  note_hang_up_answer();
  if (carrier_present()) end_run(0, EndReason::pcp_carrier_after_hang_up);

  callback_mode = true;
  format_text(scratch_text, "%s%s\r\n", str(config.dial_string).c_str(),
              str(config.in_dial).c_str());
  command_out(true);
  if (!carrier_after_dial()) {
    log_text("Error calling PC Pursuit Indial");
    end_run(0, EndReason::pcp_indial_failed);
  }

  callback_mode = false;  // on line with the network: a lost carrier ends the run
  platform.clock.sleep_s(4);
  send_text("@");
  platform.clock.sleep_s(1);

  purge_input();
  set_text(scratch_text, "D\r\n");
  std::string_view reply = read_network_reply();
  // Every end of the dialogue hangs the network call up: the network bills it until then.
  if (!has(reply, "TERMINAL")) {
    hang_up();
    end_run(0, EndReason::pcp_no_terminal);
  }

  purge_input();
  set_text(scratch_text, "D1\r");
  reply = read_network_reply();
  if (!has(reply, "@")) {
    hang_up();
    end_run(0, EndReason::pcp_no_prompt);
  }

  format_text(scratch_text, "\n\r%s\n\r", verdicts_.pcp_node[n].data());
  reply = read_network_reply();
  if (!has(reply, "=")) {
    hang_up();
    end_run(0, EndReason::pcp_no_connect_prompt);
  }

  purge_input();
  no_display = true;  // the password line is never shown locally
  format_text(scratch_text, "%s\r\n", str(config.pcp_pass).c_str());
  reply = read_network_reply();
  no_display = false;
  if (!has(reply, "CONNECT")) {
    log_outside_text("", mask_secret(reply, text_of(config.pcp_pass)));
    end_run(0, EndReason::pcp_refused);
  }

  outdial_connected_at = platform.clock.time();  // the outdial call's clock starts
  command_text("ATZ\r\n");
  const Text<24> number = dial_number(DialForm::local, 0, text_of(caller_.numbers[n].prefix),
                                      text_of(caller_.numbers[n].suffix));
  if (no_dial_refuses(text_of(number))) end_run(0, EndReason::dial_line_on_no_dial_list);
  note_dial_line(std::string(text_of(verdicts_.pcp_prefix[n])) + std::string(text_of(number)));
  waiting_for = "Outdial calling " + std::string(text_of(number)) + ", time left";
  struct Clear {
    std::string& s;
    ~Clear() { s.clear(); }
  } clear_after{waiting_for};  // also when the call ends the run
  command_text("%s%s\r\n", verdicts_.pcp_prefix[n].data(), number.data());
  note_dial_answer();
  // The line after a RING may follow it at once: nothing is purged before it is read.
  for (int ring_count = 0; has(scratch_text, "RING") && ring_count < kMaxExtraRingLines;
       ++ring_count) {
    AnswerRead read;
    read.purge = false;
    read_modem_answer(read);
  }
  if (lf_may_follow) purge_input();
  note_dial_answer();   // the last answer: what the outdial modem finally said
  waiting_for.clear();  // the password check's waits are the caller's

  if (has(scratch_text, "CONNECT")) check_password();
  end_run(0, EndReason::pcp_no_answer);
}

}  // namespace rv
