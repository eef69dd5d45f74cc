// The one way out of a run. Whatever ends a run (a stage, the input or output channel, a
// modem command, a stop signal) only reports why, by end_run() or a stop request; the run
// driver catches the report and leave() decides what the end needs on the way out:
//   - the outdial network's log-off, for the ends that leave a network session behind;
//   - the farewell (close_out): back to the BBS, or the hang-up of a call the BBS pays for;
//   - after a stop signal, the modem back on hook when the door had taken it off hook.
// The way out may meet an end of its own (the line drops during the farewell, the modem
// refuses the hang-up): that end gets its own way out, and nothing is done twice.
#include <string>

#include "common/platform/signal_name.h"
#include "door/core/door.h"

namespace rv {

namespace {

// More ends than a way out can meet in a row (an end, a refusal in its log-off, a carrier
// lost in its farewell): a bound, not a count anything relies on.
constexpr int kMostEnds = 8;

}  // namespace

bool Door::outdial_callback() const {
  return verdicts_.number_class[static_cast<std::size_t>(verdicts_.chosen_number)] ==
         NumberClass::pc_pursuit;
}

// Every end while an outdial session is open logs off first (the network bills the call
// until then): the clock, the caller's time limit, a carrier lost, ESC on the local
// keyboard, a modem that refuses a command, the password's verdict. A stop signal puts the
// modem on hook at once instead, which ends the call too.
bool Door::needs_log_off(EndReason why) const {
  if (outdial_.logging_off()) return false;  // a log-off that ended the run is not started again
  switch (why) {
    case EndReason::stopped_by_signal:
      return false;
    // The network refused the connection: logged in, without an outdial modem.
    case EndReason::pcp_refused:
    // A modem that refuses a command is sent the log-off lines whatever is on the other
    // end; on a direct callback they reach the BBS's own modem.
    case EndReason::modem_refused:
      return true;
    default:
      return outdial_.open();
  }
}

bool Door::needs_farewell(EndReason why) const {
  if (progress_.farewell_reason()) return false;  // the farewell is under way or done
  switch (why) {
    case EndReason::local_esc:
    case EndReason::validated:
    case EndReason::upgrade_not_written:
      return true;
    case EndReason::password_failed:
      return !outdial_callback();  // an outdial callback ends with the log-off alone
    default:
      return false;
  }
}

RunEnd Door::stopped(int signal_number) {
  stoppable_clock_.disarm();  // the way out's waits are not cut short again
  const std::string signal = signal_name(signal_number);
  platform_.screen.put("\r\nStopped by " + signal + ".\r\n");
  log_text("Door stopped by %s.", signal.c_str());
  return RunEnd{128 + signal_number, EndReason::stopped_by_signal};
}

void Door::way_out(EndReason why) {
  if (why == EndReason::stopped_by_signal) {
    // The history's line first: a second signal during the on-hook cannot lose it.
    record_run_end(RunEnd{0, why});
    if (progress_.modem_wants_on_hook()) {
      progress_.modem_put_on_hook();
      modem().put_on_hook();
    }
    return;
  }
  // No farewell after a log-off: the log-off has dropped the line, so a farewell would reach
  // nobody but the BBS's own modem, and its lost carrier would read in the log as a caller
  // who hung up. A caller on a line of their own is told there (below).
  if (needs_log_off(why)) {
    if (outdial_.open() && !modem().carrier_present()) {
      // The line to the network is down already: its lines could reach nobody. Dropping
      // DTR makes sure the call is over, also when only the carrier report was lost.
      outdial_.lost();
      if (two_lines())
        hang_up_dial_line();
      else
        modem().hang_up();
    } else {
      pcp_logoff();
    }
  } else if (needs_farewell(why)) {
    close_out(why);
  }
  // A two-line run's own modem is left on hook, whatever ended the run: its call is the BBS's.
  if (two_lines() && progress_.modem_wants_on_hook()) {
    progress_.modem_put_on_hook();
    modem().put_on_hook();
  }
  if (two_lines()) outdial_end_on_callers_line(why);  // a network dialogue that failed
}

// The way out follows what actually ended the run (a line that dropped gets no farewell);
// the run is reported with its settled outcome, when the password check settled one, unless
// a stop signal ended it.
RunEnd Door::leave(RunEnd end) {
  for (int n = 0; n < kMostEnds; ++n) {
    try {
      way_out(end.why);
      // A stop that came while the way out waited for nothing (a farewell sent at once)
      // still ends the run as a stop.
      stoppable_clock_.check();
      break;
    } catch (const RunEnd& next) {
      end = next;
    } catch (const StopRequested& stop) {
      end = stopped(stop.signal_number);
    }
  }
  if (progress_.outcome() && end.why != EndReason::stopped_by_signal)
    end.why = *progress_.outcome();
  return end;
}

}  // namespace rv
