// The farewell: back to the BBS, or, for a callback the BBS pays for, hung up. The way out
// of the ends that get one (validation, failure, local ESC) runs it; the run then ends.
#include "door/core/door.h"

namespace rv {

void Door::close_out(EndReason why) {
  progress_.farewell_begun(
      why);  // a farewell to a line already down still ends the run for this reason
  if (two_lines()) {
    two_line_farewell(why);
    return;
  }
  // Before the callback (ESC at the selection) the call is the caller's own, to the BBS,
  // whatever number was going to be called back: the caller goes back to the BBS on line.
  if (!progress_.caller_call_dropped() || config_.ld == 0 ||
      (config_.ld == 1 &&
       verdicts_.number_class[static_cast<std::size_t>(verdicts_.chosen_number)] ==
           NumberClass::local)) {
    caller_now().send_text("\n\rReturning you to the BBS......\n\r");
    return;
  }
  if (config_.ld == 1) {
    caller_now().send_text(
        "\n\rTo preserve the sysop's phonebill, this call is being\n\rterminated.");
    modem().hang_up();
  }
}

}  // namespace rv
