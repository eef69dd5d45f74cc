// Ends a connection: DTR and RTS off for 3 seconds; a carrier that survives that gets the
// escape to command mode and the hang-up command.
#include "door/core/countdown.h"
#include "door/core/door.h"

namespace rv {

void Door::hang_up() {
  clear_text(aline);
  p.screen.put("\n\rDropping DTR\n\r");  // the local screen only
  if (line) line->set_modem_control(false, false);
  p.screen.put("Dropped\n\r");
  try {
    counted_wait(3, "Hanging up, DTR off");
  } catch (...) {
    // A stop in the DTR drop: DTR and RTS come back on the way out, as after any hang-up,
    // so the modem is left able to answer the BBS's next call.
    if (line) line->set_modem_control(true, true);
    throw;
  }
  if (line) line->set_modem_control(true, true);
  look_for_no_carrier();
  if (carrier()) {
    set_text(eline, "+++");
    eline_out();
    counted_wait(3, "Hanging up, escape sent");
    command_text("%s\r\n", str(config.hang_string).c_str());
    note_hang_up_answer();
    counted_wait(3, "Hanging up, hang-up string sent");
  }
  counted_wait(3, "Hanging up, then the carrier check");
}

void Door::counted_wait(int seconds, const char* what) {
  Countdown countdown(p.screen, what);
  p.clock.delay_ms_counted(std::int64_t{seconds} * 1000,
                           [&](std::int64_t left_ms) { countdown.show((left_ms + 999) / 1000); });
}

}  // namespace rv
