// The callback through the outdial network: the BBS's modem dials the network's local
// indial, logs in, connects to the outdial modem of the caller's city, which dials the
// caller's seven-digit number. From the outdial connection on, the call has 65 seconds.
#include <string_view>

#include "common/secret_mask.h"
#include "door/caller/dial_number.h"
#include "door/core/door.h"
#include "door/line/modem_answers.h"

namespace rv {

namespace {

constexpr int kMaxExtraRingLines = 3;

}  // namespace

void Door::pcp_dialer() {
  const auto n = static_cast<std::size_t>(verdicts_.chosen_number);
  ModemChannel& modem = this->modem();
  CallerLine& network = caller_now();  // the outdial network is on the dial line
  platform_.clock.sleep_s(3);
  network.clear_colour();
  modem.command_text("%s\r\n", str(config_.hang_string).c_str());
  modem.note_hang_up_answer();
  if (modem.carrier_present()) end_run(0, EndReason::pcp_carrier_after_hang_up);

  progress_.set_calling_back(true);
  modem.command_out(str(config_.dial_string) + str(config_.in_dial) + "\r\n", true);
  if (!modem.carrier_after_dial()) {
    log_text("Error calling PC Pursuit Indial");
    end_run(0, EndReason::pcp_indial_failed);
  }

  progress_.set_calling_back(false);  // on line with the network: a lost carrier ends the run
  platform_.clock.sleep_s(4);
  network.send("@");
  platform_.clock.sleep_s(1);

  network.purge_input();
  std::string_view reply = modem.read_network_reply("D\r\n");
  // Every end of the dialogue hangs the network call up: the network bills it until then.
  if (!answer_has(reply, "TERMINAL")) {
    modem.hang_up();
    end_run(0, EndReason::pcp_no_terminal);
  }

  network.purge_input();
  reply = modem.read_network_reply("D1\r");
  if (!answer_has(reply, "@")) {
    modem.hang_up();
    end_run(0, EndReason::pcp_no_prompt);
  }

  reply = modem.read_network_reply("\n\r" + str(verdicts_.pcp_node[n]) + "\n\r");
  if (!answer_has(reply, "=")) {
    modem.hang_up();
    end_run(0, EndReason::pcp_no_connect_prompt);
  }

  network.purge_input();
  network.set_local_echo(false);  // the password line is never shown locally
  reply = modem.read_network_reply(str(config_.pcp_pass) + "\r\n");
  network.set_local_echo(true);
  if (!answer_has(reply, "CONNECT")) {
    log_outside_text("", mask_secret(reply, text_of(config_.pcp_pass)));
    end_run(0, EndReason::pcp_refused);
  }

  outdial_.connected(platform_.clock.time());  // the outdial call's clock starts
  modem.command_out("ATZ\r\n");
  const Text<24> number = dial_number(DialForm::local, 0, text_of(caller_.numbers[n].prefix),
                                      text_of(caller_.numbers[n].suffix));
  if (no_dial_refuses(text_of(number))) end_run(0, EndReason::dial_line_on_no_dial_list);
  note_dial_line(std::string(text_of(verdicts_.pcp_prefix[n])) + std::string(text_of(number)));
  const ModemChannel::WaitingFor waiting{
      modem, "Outdial calling " + std::string(text_of(number)) + ", time left"};
  modem.command_text("%s%s\r\n", verdicts_.pcp_prefix[n].data(), number.data());
  note_dial_answer();
  // The line after a RING may follow it at once: nothing is purged before it is read.
  for (int ring_count = 0;
       answer_has(modem.last_answer(), "RING") && ring_count < kMaxExtraRingLines; ++ring_count) {
    ModemChannel::AnswerRead read;
    read.purge = false;
    modem.read_modem_answer(read);
  }
  if (network.lf_may_follow()) network.purge_input();
  note_dial_answer();         // the last answer: what the outdial modem finally said
  modem.set_waiting_for({});  // the password check's waits are the caller's

  if (answer_has(modem.last_answer(), "CONNECT")) check_password();
  end_run(0, EndReason::pcp_no_answer);
}

}  // namespace rv
