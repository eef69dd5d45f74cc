// Ends a connection: DTR and RTS off for 3 seconds; a carrier that survives that gets the
// escape to command mode and the hang-up command.
#include "door/line/countdown.h"
#include "door/line/modem_channel.h"

namespace rv {

void ModemChannel::hang_up() {
  SerialLine* line = line_.serial_line();
  line_.clear_colour();
  screen_.put("\n\rDropping DTR\n\r");  // the local screen only
  if (line) line->set_modem_control(false, false);
  screen_.put("Dropped\n\r");
  try {
    counted_wait(screen_, clock_, 3, "Hanging up, DTR off");
  } catch (...) {
    // A stop in the DTR drop: DTR and RTS come back on the way out, as after any hang-up,
    // so the modem is left able to answer the BBS's next call.
    if (line) line->set_modem_control(true, true);
    throw;
  }
  if (line) line->set_modem_control(true, true);
  look_for_no_carrier();
  if (line_.carrier_present()) {
    line_.send("+++");
    counted_wait(screen_, clock_, 3, "Hanging up, escape sent");
    command_text("%s\r\n", str(config_.hang_string).c_str());
    note_hang_up_answer();
    counted_wait(screen_, clock_, 3, "Hanging up, hang-up string sent");
  }
  counted_wait(screen_, clock_, 3, "Hanging up, then the carrier check");
}

void counted_wait(Screen& screen, Clock& clock, int seconds, const char* what) {
  Countdown countdown(screen, what);
  clock.delay_ms_counted(std::int64_t{seconds} * 1000,
                         [&](std::int64_t left_ms) { countdown.show((left_ms + 999) / 1000); });
}

}  // namespace rv
