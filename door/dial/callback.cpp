// The callback: tell the caller what happens, drop the line and make sure the caller is
// gone, prepare the modem, dial the chosen number back (directly or through the outdial
// network) and, with a carrier, ask for the password. Every path ends the run.
#include "door/caller/dial_number.h"
#include "door/core/door.h"

namespace rv {

namespace {

constexpr int kDisconnectWarnings = 4;
constexpr int kWarningGapS = 2;
constexpr int kCallbackDelayS = 35;  // the caller was told "approximately 30 seconds"
constexpr char kLineFeed = '\n';

}  // namespace

// The callback begins, to the number shown: the same on one line and on two.
void Door::announce_callback(CallerLine& caller, const Number& number) {
  caller.send_text("\r\n\r\nBeginning Callback Sequence....\r\n\r\n");
  caller.send_text("Calling %s-%s\r\n", number.prefix.data(), number.suffix.data());
}

// The one-line run: the announcement, then the caller's call is dropped and the line made
// sure to be free, for the callback goes out on it.
void Door::drop_callers_call(const Number& number) {
  CallerLine& caller = caller_now();
  announce_callback(caller, number);
  caller.send_text("\r\nIf everything works correctly, the BBS will call \n\r");
  caller.send_text("your computer back in approximately 30 seconds\n\r");
  caller.send_text("at the number above.\n\r");
  caller.send_text("\r\nPlease have the password ready. <%s>\n\r", password_.data());
  caller.send_text("\r\n");

  progress_.drop_caller_call();  // from here a missing carrier does not end the run by itself
  caller.clear_colour();
  modem().hang_up();

  if (!caller.carrier_present()) {
    log_text("Carrier dropped properly.");
  } else {
    for (int warnings = 0; caller.carrier_present() && warnings < kDisconnectWarnings; ++warnings) {
      caller.send_text("\n\r%c%cERROR disconnecting, please hang up your modem!\n\r", '\a', '\a');
      counted_wait(kWarningGapS, "Waiting for the caller to hang up");
    }
    if (caller.carrier_present()) {
      log_text("Could not disconnect user.");
      end_run(0, EndReason::could_not_disconnect);
    }
  }
}

void Door::callback() {
  const auto n = static_cast<std::size_t>(verdicts_.chosen_number);
  history_run_.number_chosen = true;
  history_run_.route = std::string(route_name(verdicts_.number_class[n]));
  const Number& number = caller_.numbers[n];
  if (two_lines()) {
    // The caller stays on their own line, watched from here on; the callback goes out on
    // the door's own modem, whose line is the caller's now.
    announce_two_line_callback(number);
    progress_.go_to_dial_line();
    callers_own_line().clear_colour();
  } else {
    drop_callers_call(number);
  }
  modem().purge_input();

  modem().command_text("%s\r\n", str(config_.init_string).c_str());
  if (caller_.baud == 2400 && config_.special_string[0] != '\0' &&
      config_.special_string[0] != kLineFeed)
    modem().command_text("%s\r\n", str(config_.special_string).c_str());
  progress_.modem_taken_off_hook();  // from here a stop puts the modem back on hook
  modem().command_text("%s\r\n", str(config_.off_string).c_str());

  if (config_.pcp == 1 && verdicts_.may_choose[n] &&
      verdicts_.number_class[n] == NumberClass::pc_pursuit)
    pcp_dialer();

  // Nothing is read meanwhile; with two lines the caller's line is watched.
  const auto wait = [this](int seconds, const char* what) {
    if (two_lines())
      counted_wait_watching_caller(seconds, what);
    else
      counted_wait(seconds, what);
  };
  wait(kCallbackDelayS, "Dialing back in");
  modem().command_text("%s\r\n", str(config_.hang_string).c_str());
  wait(options_.dial_pause_s, "Dialing in");

  // Local numbers go with the dialing prefix; long-distance ones with the long-distance
  // prefix (or the dialing prefix when that is empty), 1- and, outside the home area, the
  // area code.
  std::optional<std::string> dial_prefix;
  DialForm form = DialForm::local;
  if (verdicts_.number_class[n] == NumberClass::local) {
    dial_prefix = str(config_.dial_string);
  } else if (config_.ld == 1) {
    dial_prefix = config_.ld_string[0] != '\0' ? str(config_.ld_string) : str(config_.dial_string);
    form = verdicts_.number_class[n] == NumberClass::long_distance ? DialForm::toll_other_area
                                                                   : DialForm::toll_home_area;
  }
  if (dial_prefix) {
    const Text<24> dialed =
        dial_number(form, number.area, text_of(number.prefix), text_of(number.suffix));
    if (no_dial_refuses(text_of(dialed))) end_run(0, EndReason::dial_line_on_no_dial_list);
    if (caller_.baud != 0) note_dial_line(text_of(dialed));
    Text<200> dial_line{};
    format_text(dial_line, "%s%s\r\n", dial_prefix->c_str(), dialed.data());
    const ModemChannel::WaitingFor waiting{
        modem(), "Calling " + std::string(text_of(number.prefix)) + "-" +
                     std::string(text_of(number.suffix)) + ", answer due in"};
    modem().command_out(text_of(dial_line), true);
    note_dial_answer();
  }

  if (modem().carrier_after_dial()) {
    progress_.set_calling_back(false);  // the caller is back: a lost carrier ends the run again
    if (!two_lines()) check_password();
    check_password_on_dial_line();
  }
  no_callback();
}

// What the modem said to the dial, on the local screen and in the history; with two lines
// the caller hears it on their own line.
void Door::no_callback() {
  platform_.screen.put("\r\nNo callback: " + dial_failure_text() + "\r\n");
  log_text("No carrier present on callback.\n");
  if (two_lines()) call_did_not_go_through_on_callers_line();
  end_run(0, EndReason::no_carrier_on_callback);
}

}  // namespace rv
