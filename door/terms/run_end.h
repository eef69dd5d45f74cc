// Ending the door's run is one operation: end_run(code, why) throws RunEnd, which main
// catches to return the exit code; destructors close files and restore the terminal on
// the way. Nearly every way out exits 0, so the RunEnd also says why the run ended.
#pragma once

#include <string_view>

namespace rv {

enum class EndReason {
  // start-up
  no_config,
  config_unreadable,
  bad_port,
  line_not_opened,
  no_dial_line,  // the caller is on a telnet connection or standard I/O, and no dial line is set
  // caller records and selection
  no_drop_file,
  drop_file_unusable,
  no_user_file,
  no_phone_number,
  no_local_list,
  local_list_unreadable,
  caller_quit,
  number_refused,
  // output and input channels
  transmit_timeout,
  carrier_lost_sending,
  carrier_lost,
  inactivity,
  time_limit,
  no_local_keyboard,
  local_esc,
  caller_left,  // a caller on a second line left it while the door called back
  command_timeout,
  pcp_clock_expired,
  // dialing
  modem_refused,
  could_not_disconnect,
  no_carrier_on_callback,
  dial_line_on_no_dial_list,
  pcp_carrier_after_hang_up,
  pcp_indial_failed,
  pcp_no_terminal,
  pcp_no_prompt,
  pcp_no_connect_prompt,
  pcp_refused,
  pcp_no_answer,
  // validation
  validated,
  upgrade_not_written,
  password_failed,
  // from outside
  stopped_by_signal,
};

std::string_view to_string(EndReason why);

// Exit codes. A run that reached one of its ends exits 0, a missing user file 2; a run that
// could not start its job (a file that is there but cannot be used, a port that cannot be
// had) has a code of its own, so the BBS can tell it from a run that went through.
namespace exit_code {
inline constexpr int ran = 0;
inline constexpr int no_user_file = 2;
inline constexpr int config_unreadable = 3;
inline constexpr int bad_port = 4;
inline constexpr int line_not_opened = 5;
inline constexpr int drop_file_unusable = 6;
inline constexpr int local_list_unreadable = 7;
}  // namespace exit_code

struct RunEnd {
  int code;
  EndReason why;
};

[[noreturn]] inline void end_run(int code, EndReason why) {
  throw RunEnd{code, why};
}

}  // namespace rv
