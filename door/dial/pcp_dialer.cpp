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

bool has(const Text<200>& eline, std::string_view word) {
  return has(text_of(eline), word);
}

}  // namespace

void Door::pcp_dialer() {
  const auto n = static_cast<std::size_t>(sel);
  p.clock.sleep_s(3);
  clear_text(aline);
  command_text("%s\r\n", str(config.hang_string).c_str());
  note_hang_up_answer();
  if (carrier()) end_run(0, EndReason::pcp_carrier_after_hang_up);

  callback_mode = true;
  format_text(eline, "%s%s\r\n", str(config.dial_string).c_str(), str(config.in_dial).c_str());
  command_out(true);
  if (!carrier_after_dial()) {
    log_text("Error calling PC Pursuit Indial");
    end_run(0, EndReason::pcp_indial_failed);
  }

  callback_mode = false;  // on line with the network: a lost carrier ends the run
  p.clock.sleep_s(4);
  send_text("@");
  p.clock.sleep_s(1);

  purge_in();
  set_text(eline, "D\r\n");
  std::string_view reply = long_line_in();
  // Every end of the dialogue hangs the network call up: the network bills it until then.
  if (!has(reply, "TERMINAL")) {
    hang_up();
    end_run(0, EndReason::pcp_no_terminal);
  }

  purge_in();
  set_text(eline, "D1\r");
  reply = long_line_in();
  if (!has(reply, "@")) {
    hang_up();
    end_run(0, EndReason::pcp_no_prompt);
  }

  format_text(eline, "\n\r%s\n\r", pcp_node[n].data());
  reply = long_line_in();
  if (!has(reply, "=")) {
    hang_up();
    end_run(0, EndReason::pcp_no_connect_prompt);
  }

  purge_in();
  no_display = true;  // the password line is never shown locally
  format_text(eline, "%s\r\n", str(config.pcp_pass).c_str());
  reply = long_line_in();
  no_display = false;
  if (!has(reply, "CONNECT")) {
    log_outside_text("", mask_secret(reply, text_of(config.pcp_pass)));
    end_run(0, EndReason::pcp_refused);
  }

  ti2 = p.clock.time();  // the outdial call's clock starts
  command_text("ATZ\r\n");
  const Text<24> number =
      dial_number(DialForm::local, 0, text_of(u_phone[n].prefix), text_of(u_phone[n].suffix));
  if (no_dial_refuses(text_of(number))) end_run(0, EndReason::dial_line_on_no_dial_list);
  note_dial_line(std::string(text_of(pcp_prefix[n])) + std::string(text_of(number)));
  waiting_for = "Outdial calling " + std::string(text_of(number)) + ", time left";
  struct Clear {
    std::string& s;
    ~Clear() { s.clear(); }
  } clear_after{waiting_for};  // also when the call ends the run
  command_text("%s%s\r\n", pcp_prefix[n].data(), number.data());
  note_dial_answer();
  // The line after a RING may follow it at once: nothing is purged before it is read.
  for (int ring_count = 0; has(eline, "RING") && ring_count < kMaxExtraRingLines; ++ring_count) {
    AnswerRead read;
    read.purge = false;
    string_in(read);
  }
  if (lf_may_follow) purge_in();
  note_dial_answer();   // the last answer: what the outdial modem finally said
  waiting_for.clear();  // the password check's waits are the caller's

  if (has(eline, "CONNECT")) check_password();
  end_run(0, EndReason::pcp_no_answer);
}

}  // namespace rv
