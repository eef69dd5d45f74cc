// How far a run has come, in the points its way out asks about: whether the door is calling
// back, whether the caller's own call was dropped for it, whether a two-line run's callback
// is under way on the dial line, whether the modem is off hook, and whether the farewell and
// the outcome are settled. The stages mark each point as they pass it; leave() reads them.
#pragma once

#include <optional>

#include "door/terms/run_end.h"

namespace rv {

class RunProgress {
 public:
  // While the door calls back a missing carrier does not end the run by itself.
  bool calling_back() const { return calling_back_; }
  void set_calling_back(bool on) { calling_back_ = on; }

  // The door has begun to drop the caller's own call to call back: until then the call is
  // the BBS's, and every end leaves it up.
  bool caller_call_dropped() const { return caller_call_dropped_; }
  void drop_caller_call() {
    calling_back_ = true;
    caller_call_dropped_ = true;
  }

  // A two-line run: the callback is under way on the dial line, where the caller is wanted
  // now, and the door watches the caller's own line meanwhile.
  bool on_dial_line() const { return on_dial_line_; }
  bool watching_caller() const { return watching_caller_; }
  void go_to_dial_line() {
    calling_back_ = true;
    on_dial_line_ = true;
    watching_caller_ = true;
  }
  void stop_watching_caller() { watching_caller_ = false; }
  void back_on_callers_line() {
    watching_caller_ = false;
    on_dial_line_ = false;
  }

  // The door has taken the modem off hook (or dialed); a way out puts it back on hook once.
  void modem_taken_off_hook() { modem_off_hook_ = true; }
  bool modem_wants_on_hook() const { return modem_off_hook_ && !modem_put_on_hook_; }
  void modem_put_on_hook() { modem_put_on_hook_ = true; }

  // The farewell is under way, for this reason.
  const std::optional<EndReason>& farewell_reason() const { return farewell_reason_; }
  void farewell_begun(EndReason why) { farewell_reason_ = why; }

  // The run's outcome, settled once the upgrade was written (or failed to be): whatever
  // ends the run after that, it ends for this reason.
  const std::optional<EndReason>& outcome() const { return outcome_; }
  void settle_outcome(EndReason why) { outcome_ = why; }

 private:
  bool calling_back_ = false;
  bool caller_call_dropped_ = false;
  bool on_dial_line_ = false;
  bool watching_caller_ = false;
  bool modem_off_hook_ = false;
  bool modem_put_on_hook_ = false;
  std::optional<EndReason> farewell_reason_;
  std::optional<EndReason> outcome_;
};

}  // namespace rv
