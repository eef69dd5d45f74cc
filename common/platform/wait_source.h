// Something a wait can end early for: a serial line, a keyboard, a stop request. A wait
// ends when a source is ready, its part for the clock says the time has come, or the
// deadline passes; callers always look again at everything they watch afterwards.
//
// What the clock watches besides ready() is a part of its own, which a source has when it
// means something for it: real backends are a PolledSource (descriptors that poll()
// watches), simulated ones a ScheduledSource (the virtual time of their next event). A
// source with neither part is looked at only when the wait ends for another reason.
#pragma once

namespace rv {

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Input (or a change) is pending now.
  virtual bool ready() = 0;
};

}  // namespace rv
