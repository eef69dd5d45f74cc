// Leaves the outdial network and drops the line. The lines go out whatever is on the
// other end; a plain modem simply refuses them.
#include "common/secret_mask.h"
#include "door/core/door.h"

namespace rv {

void Door::pcp_logoff() {
  // A modem that refuses the hang-up command during the log-off ends the run from inside
  // it; the log-off is not started again there.
  if (outdial_.logging_off()) return;
  outdial_.begin_log_off();  // the clock stops, so its checks cannot run the log-off again
  caller_now().clear_colour();
  modem().read_network_reply("@\r\n");
  const std::string_view reply =
      modem().read_network_reply("D\r\n");  // logged whole, NUL bytes shown
  log_outside_text("", mask_secret(reply, text_of(config_.pcp_pass)));
  modem().read_network_reply("hang\r\n");
  platform_.clock.sleep_s(3);
  // A two-line run's dial line is hung up in any case: its call is the BBS's, and a modem
  // taken off hook for a callback that never dialed is still off hook now.
  if (two_lines())
    hang_up_dial_line();
  else if (modem().carrier_present())
    modem().hang_up();
  outdial_.end_log_off();
}

}  // namespace rv
