// Ends a connection: DTR and RTS off for 3 seconds; a carrier that survives that gets the
// escape to command mode and the hang-up command.
#include "door/core/door.h"

namespace rv {

void Door::hang_up() {
  clear_text(aline);
  p.screen.put("\n\rDropping DTR\n\r");  // the local screen only
  if (line) line->set_modem_control(false, false);
  p.screen.put("Dropped\n\r");
  p.clock.sleep_s(3);
  if (line) line->set_modem_control(true, true);
  if (carrier()) {
    set_text(eline, "+++");
    eline_out();
    p.clock.sleep_s(3);
    command_text("%s\r\n", str(config.hang_string).c_str());
    p.clock.sleep_s(3);
  }
  p.clock.sleep_s(3);
}

}  // namespace rv
