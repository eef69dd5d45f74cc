// Everything before the callback: who the caller is, the welcome screen, the checks of
// both numbers and the caller's choice of one.
#include "door/core/door.h"

namespace rv {

// Who the caller is, the banner and password, the status bar, the checks of both numbers,
// then the verdicts and the caller's choice. Returns only with a number chosen.
void Door::online() {
  read_drop_file();
  numbers_from_user_base();
  history_run_.caller_read = true;  // from here every run leaves its line in the history
  verdicts_.may_choose = {false, false};
  welcome_banner();
  draw_status_bar();
  // The banner and the password box go to the caller now, not after the checks: the
  // first of them reads the whole user file.
  if (SerialLine* line = serial_line()) line->flush_output();
  dup_check();
  judge_local_numbers();
  if (config_.pcp == 1) pcp_search();
  no_dial_check();
  select_number();
}

}  // namespace rv
