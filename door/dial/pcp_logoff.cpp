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
  caller_now().clear_colour();
  outdial_connected_at = 0;  // the clock stops, so its checks cannot run the log-off again
  modem().read_network_reply("@\r\n");
  const std::string_view reply =
      modem().read_network_reply("D\r\n");  // logged whole, NUL bytes shown
  log_outside_text("", mask_secret(reply, text_of(config.pcp_pass)));
  modem().read_network_reply("hang\r\n");
  platform.clock.sleep_s(3);
  if (modem().carrier_present()) modem().hang_up();
  in_pcp_logoff = false;
}

}  // namespace rv
