// Leaves the outdial network and drops the line. The lines go out whatever is on the
// other end; a plain modem simply refuses them.
#include "common/secret_mask.h"
#include "door/core/door.h"

namespace rv {

void Door::pcp_logoff() {
  // A modem that refuses the hang-up command during the log-off ends the run from inside
  // it; the log-off is not started again there.
  if (in_pcp_logoff) return;
  in_pcp_logoff = true;
  clear_text(aline);
  ti2 = 0;  // the clock stops, so its checks cannot run the log-off again
  set_text(eline, "@\r\n");
  long_line_in();
  set_text(eline, "D\r\n");
  const std::string_view reply = long_line_in();  // logged whole, NUL bytes shown
  log_outside_text("", mask_secret(reply, text_of(config.pcp_pass)));
  set_text(eline, "hang\r\n");
  long_line_in();
  p.clock.sleep_s(3);
  if (carrier()) hang_up();
  in_pcp_logoff = false;
}

}  // namespace rv
