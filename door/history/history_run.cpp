// Texts of the callback history: the verdict of a number over a limit, a number's route,
// and the outcome word of a run.
#include "door/history/history_run.h"

namespace rv {

// Supplies the words that describe a run: the name of its node, the refusal shown for a limit, the
// route of a number and the outcome. Only the node name asks the file system, to resolve links and
// relative paths such as "." to a real directory name; the others just map their arguments to
// fixed texts. The outcome words are also data, because the history report groups failures by them
// and knows a success by its exact word.
std::string history_node_name(const std::filesystem::path& node_dir) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::canonical(node_dir, ec);
  // When the directory cannot be resolved, the path is made absolute and tidied as text only,
  // without following links: "/bbs/x/../n1" gives "n1".
  if (ec) dir = std::filesystem::absolute(node_dir, ec).lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();  // a path ending in a separator
  return dir.filename().string();
}

// Both texts start with a space because they continue a line that already shows the number. Any
// hit other than the number limit gets the account text.
const char* limit_verdict_text(LimitHit hit) {
  return hit == LimitHit::number
             ? " has been called too often today. Try again tomorrow.\n\r\n\r"
             : " is not called: your account had its callbacks today. Try again tomorrow.\n\r\n\r";
}

std::string_view route_name(NumberClass number_class) {
  switch (number_class) {
    case NumberClass::local:
      return "local";
    case NumberClass::home_area_toll:
      return "home-area toll";
    case NumberClass::long_distance:
      return "long distance";
    case NumberClass::pc_pursuit:
      return "PC Pursuit";
  }
  // A value outside the listed classes gives an empty route, which the report shows as "-".
  return "";
}

// The flags only refine some reasons: `busy` matters when the callback got no carrier or no
// answer, the two `picked` flags only when the number was refused. The returned views point to
// literals and stay valid.
std::string_view history_outcome(EndReason why, bool busy, bool picked_limit, bool picked_no_dial) {
  switch (why) {
    case EndReason::validated:
      return "validated";
    case EndReason::upgrade_not_written:
      return "upgrade not written";
    case EndReason::password_failed:
      return "wrong password";
    case EndReason::no_carrier_on_callback:
    case EndReason::pcp_no_answer:
      return busy ? "busy" : "no carrier";
    case EndReason::could_not_disconnect:
    case EndReason::pcp_carrier_after_hang_up:
      return "caller stayed on";
    case EndReason::modem_refused:
    case EndReason::command_timeout:
      return "modem refused";
    case EndReason::pcp_indial_failed:
    case EndReason::pcp_no_terminal:
    case EndReason::pcp_no_prompt:
    case EndReason::pcp_no_connect_prompt:
    case EndReason::pcp_refused:
      return "outdial refused";
    case EndReason::dial_line_on_no_dial_list:
      return "no-dial";
    case EndReason::number_refused:
      // The limit is tested first, so it wins when both flags are set.
      if (picked_limit) return "limit reached";
      if (picked_no_dial) return "no-dial";
      return "caller quit before the call";
    case EndReason::caller_quit:
      return "caller quit before the call";
    case EndReason::no_phone_number:
      return "no number";
    case EndReason::local_esc:
      return "ended by the sysop";
    case EndReason::time_limit:
    case EndReason::pcp_clock_expired:
      return "time limit";
    case EndReason::carrier_lost:
    case EndReason::carrier_lost_sending:
    case EndReason::transmit_timeout:
      return "carrier lost";
    case EndReason::inactivity:
      return "caller inactive";
    case EndReason::caller_left:
      return "caller left";
    case EndReason::stopped_by_signal:
      return "stopped by a signal";
    case EndReason::no_config:
    case EndReason::config_unreadable:
    case EndReason::drop_file_unusable:
    case EndReason::local_list_unreadable:
    case EndReason::bad_port:
    case EndReason::line_not_opened:
    case EndReason::no_dial_line:
    case EndReason::no_drop_file:
    case EndReason::no_user_file:
    case EndReason::no_local_list:
    case EndReason::no_local_keyboard:
      return "door stopped";
  }
  // Reached only with a value that is none of the listed reasons.
  return "door stopped";
}

}  // namespace rv
