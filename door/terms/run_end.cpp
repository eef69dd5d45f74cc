// The names of the reasons a run ends.
#include "door/terms/run_end.h"

namespace rv {

// Turns the reason a run ended into a short fixed phrase, which tells apart the many ends that
// share one exit code. The phrases are string literals, so the returned view stays valid for the
// whole program and a caller need not copy it. The switch has no default, so a compiler that warns
// about unhandled enumerators points out a reason added to EndReason without a phrase here.
std::string_view to_string(EndReason why) {
  switch (why) {
    case EndReason::no_config:
      return "no configuration file";
    // Kept apart from a missing file because the two end differently: this one has its own exit
    // code, 3, while exit_code has none for no_config.
    case EndReason::config_unreadable:
      return "configuration file there but unreadable";
    case EndReason::bad_port:
      return "COM port not valid";
    case EndReason::line_not_opened:
      return "serial port could not be opened";
    case EndReason::no_dial_line:
      return "caller on a telnet connection or standard I/O, and no dial line";
    case EndReason::no_drop_file:
      return "drop file not found";
    case EndReason::drop_file_unusable:
      return "drop file there but not open for reading and writing";
    case EndReason::no_user_file:
      return "user file not found";
    case EndReason::no_phone_number:
      return "no telephone number for the caller";
    case EndReason::no_local_list:
      return "local exchange list not found";
    case EndReason::local_list_unreadable:
      return "local exchange list there but unreadable";
    case EndReason::caller_quit:
      return "caller quit at the selection";
    case EndReason::number_refused:
      return "caller picked a number that may not be called";
    case EndReason::transmit_timeout:
      return "transmit time-out";
    case EndReason::carrier_lost_sending:
      return "carrier dropped while sending";
    case EndReason::carrier_lost:
      return "carrier lost while waiting for a key";
    case EndReason::inactivity:
      return "caller inactive";
    case EndReason::time_limit:
      return "caller's time limit used up";
    case EndReason::no_local_keyboard:
      return "no local keyboard for a local caller";
    case EndReason::local_esc:
      return "ESC on the local keyboard";
    case EndReason::caller_left:
      return "caller left the connection during the callback";
    case EndReason::command_timeout:
      return "no answer from the modem";
    // The 65 is plain text, not taken from a constant, so a change to that limit needs a change
    // here too.
    case EndReason::pcp_clock_expired:
      return "outdial call over its 65 seconds";
    case EndReason::modem_refused:
      return "modem would not accept a command";
    case EndReason::could_not_disconnect:
      return "caller's modem did not hang up";
    case EndReason::no_carrier_on_callback:
      return "no carrier on callback";
    case EndReason::dial_line_on_no_dial_list:
      return "dial line on the no-dial list, not sent";
    case EndReason::pcp_carrier_after_hang_up:
      return "carrier still up before the indial call";
    case EndReason::pcp_indial_failed:
      return "outdial network indial did not answer";
    case EndReason::pcp_no_terminal:
      return "outdial network sent no TERMINAL prompt";
    case EndReason::pcp_no_prompt:
      return "outdial network sent no @ prompt";
    case EndReason::pcp_no_connect_prompt:
      return "outdial network did not take the connect command";
    case EndReason::pcp_refused:
      return "outdial network refused the connection";
    case EndReason::pcp_no_answer:
      return "caller's modem did not answer the outdial";
    case EndReason::validated:
      return "validated, access upgraded";
    // Holds both facts, since plain "validated" would hide that the result did not reach the drop
    // file.
    case EndReason::upgrade_not_written:
      return "validated, but the drop file could not be written";
    case EndReason::password_failed:
      return "three wrong passwords";
    case EndReason::stopped_by_signal:
      return "stopped by a signal";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer; without
  // it the function would end with no return value, which is undefined behaviour.
  return "unknown";
}

}  // namespace rv
